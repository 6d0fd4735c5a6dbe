// The picture button: the picture of every state, hovering by polling, the
// click rules, the two-state and three-value styles, its pictures, text,
// border, background and placement.

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include "ControlsTestSupport.h"
#include "OrvikButton.h"
#include "ResourceIds.h"

namespace ambrel {
namespace {

// Five distinct colours, so one pixel shows which of the four pictures, or the window background,
// is drawn.
const QColor kNormal(200, 40, 40);
const QColor kHover(40, 200, 40);
const QColor kPressed(40, 40, 200);
const QColor kDisabled(128, 128, 128);
const QColor kWindow(250, 240, 160);

// A window with one button of four solid pictures, shown on screen.
struct Fixture {
    test::MessageRecorder window;
    COrvikButton* button = nullptr;
    // Each picture is 40 by 20, the button's own size, so any pixel inside the button shows the
    // whole picture's colour.
    QImage normal = test::Solid(QSize(40, 20), kNormal);
    QImage hover = test::Solid(QSize(40, 20), kHover);
    QImage pressed = test::Solid(QSize(40, 20), kPressed);
    QImage disabled = test::Solid(QSize(40, 20), kDisabled);

    // The button sits at (50, 40) in a 200 by 120 window, so button point (x, y) is window point
    // (x + 50, y + 40).
    Fixture() {
        window.resize(200, 120);
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, kWindow);
        window.setPalette(palette);
        button = new COrvikButton(&window);
        button->setGeometry(50, 40, 40, 20);
        button->SetButtonImages(&normal, &hover, &pressed, &disabled);
        window.move(0, 0);
        window.show();
    }

    // Renders the button off screen and reads one pixel, by default its centre (20, 10).
    QColor Shown(QPoint at = QPoint(20, 10)) const {
        return button->grab().toImage().pixelColor(at);
    }
    QPoint Inside() const { return QPoint(20, 10); }
    // Button point (100, 70) lies well outside the 40 by 20 button, as a screen position for
    // QCursor::setPos.
    QPoint OutsideOnScreen() const { return button->mapToGlobal(QPoint(100, 70)); }
    // The pointer enters: the cursor is over the button and a move without
    // buttons arrives.
    void Hover() const {
        // The cursor is moved as well as the event sent, because the hover poll reads the cursor
        // position, as hoverByPolling shows.
        QCursor::setPos(button->mapToGlobal(Inside()));
        QMouseEvent move(QEvent::MouseMove, QPointF(Inside()),
                         QPointF(button->mapToGlobal(Inside())), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(button, &move);
    }
};

}  // namespace

class ButtonTest : public QObject {
    Q_OBJECT
private slots:
    // The row names give the state numbers: 0 hover, 1 normal, 2 released, 3 pressed. The picture
    // follows the pair: normal after pressed keeps the pressed picture, pressed after normal shows
    // normal, released after pressed shows hover, and an unknown state such as 7 shows normal.
    void pictureForEachStatePair_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("previous");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("hover after pressed") << 0 << 3 << kPressed;
        QTest::newRow("hover after normal") << 0 << 1 << kHover;
        QTest::newRow("hover after released") << 0 << 2 << kHover;
        QTest::newRow("normal after pressed") << 1 << 3 << kPressed;
        QTest::newRow("normal after hover") << 1 << 0 << kNormal;
        QTest::newRow("normal after normal") << 1 << 1 << kNormal;
        QTest::newRow("released after normal") << 2 << 1 << kNormal;
        QTest::newRow("released after pressed") << 2 << 3 << kHover;
        QTest::newRow("released after hover") << 2 << 0 << kHover;
        QTest::newRow("pressed after normal") << 3 << 1 << kNormal;
        QTest::newRow("pressed after hover") << 3 << 0 << kPressed;
        QTest::newRow("pressed after released") << 3 << 2 << kPressed;
        QTest::newRow("unknown state") << 7 << 3 << kNormal;
    }
    // The state fields are set directly; disabling then shows the disabled picture for every pair.
    void pictureForEachStatePair() {
        QFETCH(int, state);
        QFETCH(int, previous);
        QFETCH(QColor, expected);
        Fixture f;
        f.button->state = state;
        f.button->previousState = previous;
        QCOMPARE(f.Shown(), expected);
        f.button->setEnabled(false);
        QCOMPARE(f.Shown(), kDisabled);
    }

    // Style 4 is two-state and 5 three-value. Two-state shows the pressed picture when checked,
    // and normal when pressed but unchecked. Three-value picks by triValue alone: 0 normal, 1
    // hover, 2 pressed, anything else normal, whatever the state or checked flag.
    void styleTwoStateAndTriValue_data() {
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<int>("triValue");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("two-state checked") << 4 << 0 << true << 0 << kPressed;
        QTest::newRow("two-state hover") << 4 << 0 << false << 0 << kHover;
        QTest::newRow("two-state pressed, not checked") << 4 << 3 << false << 0 << kNormal;
        QTest::newRow("tri-value 0") << 5 << 0 << false << 0 << kNormal;
        QTest::newRow("tri-value 1") << 5 << 1 << false << 1 << kHover;
        QTest::newRow("tri-value 2") << 5 << 1 << false << 2 << kPressed;
        QTest::newRow("tri-value other") << 5 << 3 << true << 9 << kNormal;
    }
    void styleTwoStateAndTriValue() {
        QFETCH(int, style);
        QFETCH(int, state);
        QFETCH(bool, checked);
        QFETCH(int, triValue);
        QFETCH(QColor, expected);
        Fixture f;
        f.button->buttonStyle = style;
        f.button->state = state;
        f.button->checked = checked;
        f.button->triValue = triValue;
        QCOMPARE(f.Shown(), expected);
    }

    // Waiting for exposure makes mapToGlobal and the cursor position match the window on screen.
    void hoverByPolling() {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        f.Hover();
        QCOMPARE(f.button->state, int(COrvikButton::kStateHover));
        QVERIFY(f.button->mouseInside);
        QVERIFY(f.button->IsHoverPolling());
        QCOMPARE(f.Shown(), kHover);
        // Still inside: the poll changes nothing.
        f.button->OnTimer(COrvikButton::kHoverTimer);
        QCOMPARE(f.button->state, int(COrvikButton::kStateHover));
        QCursor::setPos(f.OutsideOnScreen());
        // With the cursor outside, one poll moves hover to normal, remembers hover as the previous
        // state and stops polling.
        f.button->OnTimer(COrvikButton::kHoverTimer);
        QCOMPARE(f.button->state, int(COrvikButton::kStateNormal));
        QCOMPARE(f.button->previousState, int(COrvikButton::kStateHover));
        QVERIFY(!f.button->mouseInside);
        QVERIFY(!f.button->IsHoverPolling());
        QCOMPARE(f.Shown(), kNormal);
    }

    // Where the pointer is not reported outside the window, the hover ends
    // with the pointer leaving the button or its window, or with the window
    // hidden; the poll stops with it.
    void hoverEndsWithoutThePoll_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("pointer leaves") << "leave";
        QTest::newRow("window hidden") << "hidden";
    }
    void hoverEndsWithoutThePoll() {
        QFETCH(QString, how);
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        f.Hover();
        QVERIFY(f.button->IsHoverPolling());
        // The cursor seems to stay over the button, as when it is not known.
        if (how == QLatin1String("hidden")) {
            f.window.hide();
        } else {
            // What the button hears when the pointer leaves it or its window.
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(f.button, &leave);
        }
        QCOMPARE(f.button->state, int(COrvikButton::kStateNormal));
        QVERIFY(!f.button->mouseInside);
        QVERIFY(!f.button->IsHoverPolling());
        // The picture is checked only while the window is still shown.
        if (how != QLatin1String("hidden"))
            QCOMPARE(f.Shown(), kNormal);
    }

    // A press and release inside emit clicked once; the state becomes released, which after
    // pressed shows the hover picture, and the parent window is sent nothing.
    void clickInside() {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        QSignalSpy clicked(f.button, &QAbstractButton::clicked);
        f.Hover();
        QTest::mousePress(f.button, Qt::LeftButton, {}, f.Inside());
        QCOMPARE(f.button->state, int(COrvikButton::kStatePressed));
        QCOMPARE(f.Shown(), kPressed);
        QTest::mouseRelease(f.button, Qt::LeftButton, {}, f.Inside());
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(f.button->state, int(COrvikButton::kStateReleased));
        QCOMPARE(f.Shown(), kHover);
        QVERIFY(f.window.received.empty());
    }

    // After a drag out while held, the poll sets normal with pressed as the previous state, and
    // that pair still shows the pressed picture.
    void pressDragOutReleaseOutside() {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        QSignalSpy clicked(f.button, &QAbstractButton::clicked);
        f.Hover();
        QTest::mousePress(f.button, Qt::LeftButton, {}, f.Inside());
        // Dragged out with the button held; the poll notices.
        const QPoint outside(70, 30);
        QCursor::setPos(f.button->mapToGlobal(outside));
        QTest::mouseMove(f.button, outside);
        f.button->OnTimer(COrvikButton::kHoverTimer);
        QCOMPARE(f.button->state, int(COrvikButton::kStateNormal));
        QCOMPARE(f.Shown(), kPressed);  // the pressed picture while outside
        // Releasing outside gives no click and no check, and the button is no longer down.
        QTest::mouseRelease(f.button, Qt::LeftButton, {}, outside);
        QCOMPARE(clicked.count(), 0);
        QVERIFY(!f.button->checked);
        QCOMPARE(f.button->state, int(COrvikButton::kStateReleased));
        QCOMPARE(f.button->previousState, int(COrvikButton::kStateNormal));
        QCOMPARE(f.Shown(), kNormal);
        QVERIFY(!f.button->isDown());
        // The window hears of the release point as a mouse move.
        QCOMPARE(f.window.received.size(), size_t(1));
        QCOMPARE(f.window.received[0].message, uint32_t(kWmMouseMove));
        QCOMPARE(f.window.received[0].wParam, WParam(8));
        // The point is in button coordinates, not the window's: y 30 sits above the low eight bits
        // and x 70 below, giving (30 << 8) | 70 = 7750.
        QCOMPARE(f.window.received[0].lParam, LParam((30 << 8) | 70));
    }

    // A disabled button ignores the hover: no state change, no poll, and the disabled picture
    // stays.
    void disabledStartsNoHoverTimer() {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        f.button->setEnabled(false);
        f.Hover();
        QCOMPARE(f.button->state, int(COrvikButton::kStateNormal));
        QVERIFY(!f.button->IsHoverPolling());
        QVERIFY(!f.button->mouseInside);
        QCOMPARE(f.Shown(), kDisabled);
    }

    // The three-value style never enters hover; its picture follows triValue only, so 2 shows
    // pressed.
    void triValueNeverHovers() {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        f.button->buttonStyle = COrvikButton::kStyleTriValue;
        f.Hover();
        QCOMPARE(f.button->state, int(COrvikButton::kStateNormal));
        QVERIFY(!f.button->IsHoverPolling());
        QCOMPARE(f.Shown(), kNormal);
        f.button->triValue = 2;
        QCOMPARE(f.Shown(), kPressed);
    }

    // After one click the two-state button is checked, and the pressed picture stays after the
    // pointer leaves and the poll runs.
    void twoStatePressedFromFirstClick() {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        f.button->buttonStyle = COrvikButton::kStyleTwoState;
        QCOMPARE(f.Shown(), kNormal);
        f.Hover();
        QCOMPARE(f.Shown(), kHover);
        QTest::mouseClick(f.button, Qt::LeftButton, {}, f.Inside());
        QVERIFY(f.button->checked);
        QCOMPARE(f.Shown(), kPressed);
        QCursor::setPos(f.OutsideOnScreen());
        f.button->OnTimer(COrvikButton::kHoverTimer);
        QCOMPARE(f.Shown(), kPressed);
    }

    void setButtonImagesNeedsAllFour_data() {
        QTest::addColumn<int>("missing");
        for (int i = 0; i < 4; ++i)
            QTest::addRow("picture %d missing", i) << i;
    }
    // Any one null picture makes SetButtonImages fail and leave all four earlier pictures in
    // place; the button keeps their addresses, as the pointer comparisons show, so the fixture
    // keeps the images alive.
    void setButtonImagesNeedsAllFour() {
        QFETCH(int, missing);
        Fixture f;
        QImage other = test::Solid(QSize(40, 20), Qt::black);
        const QImage* pictures[4] = {&other, &other, &other, &other};
        pictures[missing] = nullptr;
        QVERIFY(!f.button->SetButtonImages(pictures[0], pictures[1], pictures[2], pictures[3]));
        QCOMPARE(f.button->normalImage, &f.normal);
        QCOMPARE(f.button->hoverImage, &f.hover);
        QCOMPARE(f.button->pressedImage, &f.pressed);
        QCOMPARE(f.button->disabledImage, &f.disabled);
        QCOMPARE(f.Shown(), kNormal);
    }

    // Without all four pictures there is nothing to draw and no picture position.
    void noPictureWithoutAllFour() {
        test::MessageRecorder window;
        COrvikButton button(&window);
        button.resize(40, 20);
        QVERIFY(button.CurrentPicture() == nullptr);
        QVERIFY(!button.PicturePosition());
    }

    // LoadButtonImages takes disabled, normal, hover, pressed, an order unlike SetButtonImages.
    // Loading clears backgroundCaptured; the loaded hover picture is matched against the bundle's
    // PNG by size and centre pixel.
    void loadsPicturesByIdFromTheBundle() {
        QVERIFY(test::LoadTestBundle());
        Fixture f;
        f.button->backgroundCaptured = true;
        const res::ButtonImages ok = res::kImagesOk;
        QVERIFY(f.button->LoadButtonImages(ok.disabled, ok.normal, ok.hover, ok.pressed));
        QVERIFY(!f.button->backgroundCaptured);
        QImage expected;
        QVERIFY(expected.loadFromData(FindResource(QStringLiteral("PNG"), ok.hover).value()));
        QCOMPARE(f.button->hoverImage->size(), expected.size());
        QCOMPARE(f.button->hoverImage->pixelColor(expected.width() / 2, expected.height() / 2),
                 expected.pixelColor(expected.width() / 2, expected.height() / 2));
        QVERIFY(f.button->normalImage != &f.normal);
        // Pictures given afterwards replace the loaded ones.
        QVERIFY(f.button->SetButtonImages(&f.normal, &f.hover, &f.pressed, &f.disabled));
        QCOMPARE(f.Shown(), kNormal);
    }

    // The bundle's hand cursor has its hot spot at (12, 2); an unknown id 9999 fails and keeps the
    // hand already set.
    void handCursorFromTheBundle() {
        QVERIFY(test::LoadTestBundle());
        Fixture f;
        QVERIFY(f.button->UseHandCursor(res::kCursorHand));
        QVERIFY(f.button->pointerCursor.has_value());
        QCOMPARE(f.button->cursor().hotSpot(), QPoint(12, 2));
        QVERIFY(!f.button->cursor().pixmap().isNull());
        QVERIFY(!f.button->UseHandCursor(9999));
        QVERIFY(f.button->pointerCursor.has_value());  // the hand stays
    }

    // Only pixel (0, 0) of the 10 by 6 picture is opaque. The red dot at window (52, 43) lies at
    // button (2, 3), since the button starts at (50, 40), and shows through the transparent part.
    void blendsOverCapturedBackgroundWithPressedOffset() {
        Fixture f;
        f.button->resize(40, 20);
        // A small picture with a transparent border over a patterned surface.
        QImage dot(QSize(10, 6), QImage::Format_ARGB32_Premultiplied);
        dot.fill(Qt::transparent);
        dot.setPixelColor(0, 0, Qt::black);
        QVERIFY(f.button->SetButtonImages(&dot, &dot, &dot, &dot));
        QImage surface = test::Solid(f.window.size(), Qt::white);
        surface.setPixelColor(50 + 2, 40 + 3, Qt::red);  // under the button at (2, 3)
        f.button->CaptureParentBackground(surface);
        QVERIFY(f.button->backgroundCaptured);
        QCOMPARE(f.button->background.size(), QSize(40, 20));
        QImage shown = f.button->grab().toImage();
        QCOMPARE(shown.pixelColor(2, 3), QColor(Qt::red));
        QCOMPARE(shown.pixelColor(15, 7), QColor(Qt::black));  // centred: (40-10)/2, (20-6)/2
        // Pressed after hover moves the picture one pixel to (16, 8), so (15, 7) shows the white
        // background again.
        f.button->state = COrvikButton::kStatePressed;
        f.button->previousState = COrvikButton::kStateHover;
        shown = f.button->grab().toImage();
        QCOMPARE(shown.pixelColor(16, 8), QColor(Qt::black));
        QCOMPARE(shown.pixelColor(15, 7), QColor(Qt::white));
        f.button->state = COrvikButton::kStateNormal;
        f.button->previousState = COrvikButton::kStatePressed;
        // Normal after pressed also draws at the pressed offset, matching the pressed picture that
        // pair shows.
        QCOMPARE(f.button->PicturePosition(), std::optional<QPoint>(QPoint(16, 8)));
    }

    // Per the row names, style 0 is text only and 2 picture with text; align 0, 1, 2 is left,
    // centre, right; position 0 is beside, 1 below.
    void textPlacement_data() {
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("textAlign");
        QTest::addColumn<int>("textPosition");
        QTest::addColumn<QString>("where");
        QTest::newRow("text only, left") << 0 << 0 << 0 << "left";
        QTest::newRow("text only, centred") << 0 << 1 << 0 << "centre";
        QTest::newRow("text only, right") << 0 << 2 << 0 << "right";
        QTest::newRow("picture with text beside") << 2 << 0 << 0 << "beside";
        QTest::newRow("picture with text below") << 2 << 0 << 1 << "below";
    }
    // On a 160 by 60 button the text is centred at y 30 within four pixels, except below. Beside,
    // the 20 by 20 icon is at (1, 20), since (60 - 20) / 2 = 20, and the text centres in the 139
    // pixels after x 21, near x 90. Below, the icon is at x 70, since (160 - 20) / 2 = 70, with
    // the text under y 21.
    void textPlacement() {
        QFETCH(int, style);
        QFETCH(int, textAlign);
        QFETCH(int, textPosition);
        QFETCH(QString, where);
        Fixture f;
        f.button->resize(160, 60);
        QImage icon = test::Solid(QSize(20, 20), kPressed);
        QVERIFY(f.button->SetButtonImages(&icon, &icon, &icon, &icon));
        f.button->buttonStyle = style;
        f.button->textAlign = textAlign;
        f.button->textPosition = textPosition;
        f.button->normalTextColor = Qt::black;
        f.button->highlightTextColor = Qt::red;
        f.button->faceName = QStringLiteral("DejaVu Sans");
        f.button->setText(QStringLiteral("Apply"));
        const QImage shown = f.button->grab().toImage();
        const QRect ink = test::InkBox(shown, Qt::black, 60);
        const QRect picture = test::InkBox(shown, kPressed, 10);
        QVERIFY(!ink.isEmpty());
        QVERIFY(qAbs(ink.center().y() - 30) <= 4 || where == QLatin1String("below"));
        if (where == QLatin1String("left")) {
            QVERIFY(ink.left() <= 3);
            QVERIFY(picture.isEmpty());  // style 0 draws no picture
        } else if (where == QLatin1String("centre")) {
            QVERIFY(qAbs(ink.center().x() - 80) <= 3);
        } else if (where == QLatin1String("right")) {
            QVERIFY(ink.right() >= 155);
        } else if (where == QLatin1String("beside")) {
            QCOMPARE(picture, QRect(1, 20, 20, 20));
            QVERIFY(qAbs(ink.center().x() - (21 + 139 / 2)) <= 3);
        } else {
            QCOMPARE(picture, QRect(70, 1, 20, 20));
            QVERIFY(ink.top() > 21);
            QVERIFY(qAbs(ink.center().x() - 80) <= 3);
        }
        // Hover takes the highlight colour; pressed moves the text by one pixel.
        f.button->state = COrvikButton::kStateHover;
        QVERIFY(test::InkBox(f.button->grab().toImage(), Qt::black, 60).isEmpty());
        // Hover draws the same text box in the highlight colour, with no black left.
        QCOMPARE(test::InkBox(f.button->grab().toImage(), Qt::red, 60), ink);
        f.button->state = COrvikButton::kStatePressed;
        f.button->previousState = COrvikButton::kStateHover;
        QCOMPARE(test::InkBox(f.button->grab().toImage(), Qt::red, 60), ink.translated(1, 1));
        // Disabled: the normal colour.
        f.button->setEnabled(false);
        // Disabled text falls back to the normal colour even while the state is pressed.
        QVERIFY(!test::InkBox(f.button->grab().toImage(), Qt::black, 60).isEmpty());
    }

    void borders_data() {
        QTest::addColumn<bool>("flat");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("framed");
        QTest::newRow("flat, normal") << true << 1 << false;
        QTest::newRow("flat, hover") << true << 0 << true;
        QTest::newRow("flat, released") << true << 2 << true;
        QTest::newRow("flat, pressed") << true << 3 << true;
        QTest::newRow("raised, normal") << false << 1 << true;
        QTest::newRow("raised, pressed") << false << 3 << true;
    }
    void borders() {
        QFETCH(bool, flat);
        QFETCH(int, state);
        QFETCH(bool, framed);
        Fixture f;
        f.button->resize(60, 30);
        // The captured background is the window colour, so any edge pixel that differs from it
        // belongs to the border.
        f.button->CaptureParentBackground(test::Solid(f.window.size(), kWindow));
        f.button->drawBorder = true;
        f.button->flatBorder = flat;
        f.button->state = state;
        const QImage shown = f.button->grab().toImage();
        // A flat border appears only outside the normal state; a raised one always. Pixels (30, 0)
        // and (0, 15) are the top and left edges.
        QCOMPARE(shown.pixelColor(30, 0) != kWindow, framed);
        QCOMPARE(shown.pixelColor(0, 15) != kWindow, framed);
        QVERIFY(shown.pixelColor(30, 15) != kWindow);  // the picture in the middle
        // Pressed is sunken, darker at the top; any other framed state is raised, lighter at the
        // top.
        if (framed && state == 3) {
            // Sunken: dark at the top left, light at the bottom right.
            QVERIFY(shown.pixelColor(30, 0).lightness() < shown.pixelColor(30, 29).lightness());
        } else if (framed) {
            QVERIFY(shown.pixelColor(30, 0).lightness() > shown.pixelColor(30, 29).lightness());
        }
    }

    void placement() {
        Fixture f;
        f.button->MoveTo(10, 20, 50, 40);
        // The last two arguments are inclusive right and bottom edges: 50 - 10 + 1 = 41 wide, 40 -
        // 20 + 1 = 21 high.
        QCOMPARE(f.button->geometry(), QRect(10, 20, 41, 21));
        f.button->MoveTo(LayoutRect{5, 10, 125, 34});
        // The same rule for a LayoutRect: 125 - 5 + 1 = 121 wide, 34 - 10 + 1 = 25 high.
        QCOMPARE(f.button->geometry(), QRect(5, 10, 121, 25));
    }
};

}  // namespace ambrel

// QTEST_MAIN creates the application object that these on-screen widgets need, then runs every
// slot of ButtonTest.
QTEST_MAIN(ambrel::ButtonTest)
#include "ButtonTest.moc"
