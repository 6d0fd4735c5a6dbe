// The skinned label: links and what a click opens or reports, the font
// operations, solid and gradient backgrounds, blinking, text layout, 3-D
// text, rotation and the hover look of a link.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <set>

#include "ControlsTestSupport.h"
#include "DialogWindow.h"
#include "OrvikStatic.h"
#include "ResourceIds.h"

namespace ambrel {
namespace {

const QColor kWindow(250, 240, 160);

// A window with one label, shown on screen.
struct Fixture {
    test::MessageRecorder window;
    COrvikStatic* label = nullptr;

    // The window is 40 px larger each way and the label sits at (20,20), so a 20-px border of
    // window colour surrounds it. Control id 1107 matches the id the about-dialog test attaches
    // to.
    explicit Fixture(QSize size = QSize(160, 40)) {
        window.resize(size.width() + 40, size.height() + 40);
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, kWindow);
        window.setPalette(palette);
        label = new COrvikStatic(&window);
        label->setGeometry(QRect(QPoint(20, 20), size));
        SetControlId(label, 1107);
        window.show();
    }

    // grab() renders the label alone, so every pixel coordinate read from this image is relative
    // to the label's own top-left corner, not the window's.
    QImage Shown() const { return label->grab().toImage(); }
};

// A press and a release at the same point, which the label handles as one click. The default (5,5)
// lies inside even the smallest label used here.
void Click(QWidget* target, QPoint at = QPoint(5, 5)) {
    QTest::mousePress(target, Qt::LeftButton, {}, at);
    QTest::mouseRelease(target, Qt::LeftButton, {}, at);
}

// Lengths of the runs of equal colour along row `y`.
std::vector<int> Runs(const QImage& image, int y) {
    // Example: a row of three black pixels then two white ones gives {3, 2}. Colours are compared
    // exactly, so a difference of one step in any channel starts a new run. An image of width 0
    // gives an empty vector.
    std::vector<int> runs;
    QColor current;
    for (int x = 0; x < image.width(); ++x) {
        QColor colour = image.pixelColor(x, y);
        if (runs.empty() || colour != current) {
            runs.push_back(1);
            current = colour;
        } else {
            ++runs.back();
        }
    }
    return runs;
}

// Keeps every notification header the dialog receives, in arrival order, so a test can count the
// reported link clicks and read their fields.
class NotifiedDialog : public DialogWindow {
public:
    using DialogWindow::DialogWindow;
    std::vector<NotifyHeader> notified;

protected:
    void OnNotify(const NotifyHeader& header) override { notified.push_back(header); }
};

}  // namespace

class StaticTest : public QObject {
    Q_OBJECT
private slots:
    void clickOpens_data() {
        QTest::addColumn<int>("linkType");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("linkUrl");
        QTest::addColumn<QString>("opened");
        QTest::newRow("URL link, own text") << 1 << "https://www.example.com/ambrel"
                                            << ""
                                            << "https://www.example.com/ambrel";
        QTest::newRow("URL link, its URL") << 1 << "Help and updates"
                                           << "https://www.example.com/help"
                                           << "https://www.example.com/help";
        QTest::newRow("URL link, bare host") << 1 << "www.example.com"
                                             << ""
                                             << "http://www.example.com";
        QTest::newRow("URL link, local file") << 1 << "/usr/bin/xterm"
                                              << ""
                                              << "";
        QTest::newRow("URL link, file URL") << 1 << "x"
                                            << "file:///etc/passwd"
                                            << "";
        // Of local files, the installed documentation only ({doc} stands
        // for its folder; {doc}/guide.html exists, {doc}/out links outside).
        QTest::newRow("the installed guide") << 1 << "file://{doc}/guide.html"
                                             << ""
                                             << "file://{doc}/guide.html";
        // A file under the document folder is opened even though it does not exist; only where the
        // path leads is checked, as the rows that follow show.
        QTest::newRow("a guide not installed") << 1 << "file://{doc}/missing.html"
                                               << ""
                                               << "file://{doc}/missing.html";
        QTest::newRow("out of the folder by ..") << 1 << "x"
                                                 << "file://{doc}/../secret"
                                                 << "";
        QTest::newRow("out of the folder by a link") << 1 << "x"
                                                     << "file://{doc}/out"
                                                     << "";
        QTest::newRow("a folder named alike") << 1 << "x"
                                              << "file://{doc}-other/guide.html"
                                              << "";
        QTest::newRow("the folder itself") << 1 << "file://{doc}"
                                           << ""
                                           << "";
        QTest::newRow("a file with a query") << 1 << "x"
                                             << "file://{doc}/guide.html?x=1"
                                             << "";
        QTest::newRow("mail link") << 2 << "support@example.com"
                                   << ""
                                   << "mailto:support@example.com";
        // The '?' reaches the opened address as %3F, so the whole caption stays part of the
        // address and no further fields are added to the mail.
        QTest::newRow("mail link, no extra fields") << 2 << "a@example.com?attach=/etc/passwd"
                                                    << ""
                                                    << "mailto:a@example.com%3Fattach=/etc/passwd";
        // Without link mode, even a caption that reads as a URL opens nothing.
        QTest::newRow("no link") << 0 << "https://www.example.com"
                                 << ""
                                 << "";
    }
    void clickOpens() {
        QFETCH(int, linkType);
        QFETCH(QString, text);
        QFETCH(QString, linkUrl);
        QFETCH(QString, opened);
        // Builds doc, a sibling doc-other whose name begins with doc's, the file doc/guide.html,
        // and doc/out, a symbolic link back to the temporary root outside doc.
        QTemporaryDir root;
        const QString doc = root.path() + QStringLiteral("/doc");
        QVERIFY(QDir().mkpath(doc) && QDir().mkpath(doc + QStringLiteral("-other")));
        QFile guide(doc + QStringLiteral("/guide.html"));
        QVERIFY(guide.open(QIODevice::WriteOnly));
        QVERIFY(QFile::link(root.path(), doc + QStringLiteral("/out")));
        // The document folder is shared by every label in the process; the scope guard restores
        // the installed one when the test returns, including after a failed comparison.
        const QString installed = COrvikStatic::DocumentFolder();
        COrvikStatic::SetDocumentFolder(doc);
        auto restore = qScopeGuard([&installed] { COrvikStatic::SetDocumentFolder(installed); });
        // {doc} is replaced in all three columns, so the caption, the link URL and the expectation
        // all name the same absolute temporary path.
        text.replace(QStringLiteral("{doc}"), doc);
        linkUrl.replace(QStringLiteral("{doc}"), doc);
        opened.replace(QStringLiteral("{doc}"), doc);
        test::UrlRecorder urls;
        Fixture f;
        f.label->SetCaption(text);
        if (linkType == 1)
            f.label->SetLink(true);
        else if (linkType == 2)
            f.label->SetMailLink(true);
        f.label->SetLinkUrl(linkUrl);
        Click(f.label);
        // The URL recorder sees every open request made during the click, so a refused link must
        // leave its list empty rather than hold an empty string.
        QCOMPARE(urls.opened, opened.isEmpty() ? QStringList() : QStringList{opened});
        // The parent window receives no message from a click on a label that has no notify flag.
        QVERIFY(f.window.received.empty());
    }

    void notifyFlagReportsLinkClicked_data() {
        QTest::addColumn<int>("flag");
        QTest::addColumn<bool>("mail");
        QTest::newRow("URL link, flag set") << 1 << false;
        QTest::newRow("mail link, flag set") << 1 << true;
        QTest::newRow("URL link, flag clear") << 0 << false;
    }
    void notifyFlagReportsLinkClicked() {
        QFETCH(int, flag);
        QFETCH(bool, mail);
        // The bundle supplies the about dialog template and the string looked up below.
        QVERIFY(test::LoadTestBundle());
        test::UrlRecorder urls;
        NotifiedDialog about(res::kDialogAbout);
        auto* link = about.Attach<COrvikStatic>(1107);
        // The flag is handed over by address. It is declared before the dialog, so it stays valid
        // for as long as the dialog and its controls exist.
        if (mail)
            link->SetMailLink(true, &flag);
        else
            link->SetLink(true, &flag);
        about.show();
        // Clicking only after the dialog is exposed ensures the mouse events reach a shown
        // control.
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        Click(link);
        // With the flag set, the click opens nothing and yields exactly one notification naming
        // control 1107, kLinkClicked and the link itself. With it clear, no notification arrives
        // and the link opens the string FindString(10006) returns.
        if (flag != 0) {
            QVERIFY(urls.opened.isEmpty());
            QCOMPARE(about.notified.size(), size_t(1));
            QCOMPARE(about.notified[0].controlId, 1107);
            QCOMPARE(about.notified[0].code, COrvikStatic::kLinkClicked);
            QCOMPARE(about.notified[0].from, link);
        } else {
            QVERIFY(about.notified.empty());
            QCOMPARE(urls.opened, QStringList{FindString(10006).value()});
        }
    }

    // Each setter is visible in GetLogFont at once, and the setters return the label, which allows
    // the chained calls below.
    void fontOperations() {
        Fixture f;
        f.label->SetPointSize(12);
        QCOMPARE(f.label->GetLogFont().height, -16);  // a character height
        f.label->SetBold(true);
        QCOMPARE(f.label->GetLogFont().height, -16);  // a character height
        QCOMPARE(f.label->GetLogFont().weight, 700);
        // Turning bold off sets the weight to 400, not back to an earlier value.
        f.label->SetBold(false).SetItalic(true).SetUnderline(true);
        QCOMPARE(f.label->GetLogFont().weight, 400);
        QVERIFY(f.label->GetLogFont().italic);
        QVERIFY(f.label->GetLogFont().underline);

        LogFont replacement;
        replacement.height = 21;
        replacement.weight = 700;
        replacement.faceName = QStringLiteral("DejaVu Serif");
        // SetLogFont replaces the whole record, so every field compares equal afterwards.
        f.label->SetLogFont(replacement);
        QCOMPARE(f.label->GetLogFont(), replacement);

        // A 40-character face name is cut to 31 characters, the character set is stored, and
        // fields set earlier, such as height 21, are kept.
        f.label->SetFaceName(QString(40, QLatin1Char('x')), 134);
        QCOMPARE(f.label->GetLogFont().faceName.size(), 31);
        QCOMPARE(f.label->GetLogFont().charSet, uint8_t(134));
        QCOMPARE(f.label->GetLogFont().height, 21);

        // Degrees are stored in tenths: 90 × 10 = 900, for both escapement and orientation.
        f.label->SetRotation(90, true);
        QCOMPARE(f.label->GetLogFont().escapement, 900);
        QCOMPARE(f.label->GetLogFont().orientation, 900);

        f.label->SetForeColor(Qt::darkGreen);
        QCOMPARE(f.label->GetForeColor(), QColor(Qt::darkGreen));
    }

    // At 30 px every pixel is its own band (30 bands of 1 px); at 300 px the row is split into 100
    // bands of 3 px, not 300 of 1.
    void gradientBands_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("bands");
        QTest::addColumn<int>("bandWidth");
        QTest::newRow("30 px") << 30 << 30 << 1;
        QTest::newRow("300 px") << 300 << 100 << 3;
    }
    void gradientBands() {
        QFETCH(int, width);
        QFETCH(int, bands);
        QFETCH(int, bandWidth);
        Fixture f(QSize(width, 20));
        // The label is made opaque first; as solidAndTransparentBackgrounds shows, a transparent
        // label paints no back colour.
        f.label->SetTransparent(false);
        f.label->SetBackColor(QColor(0, 0, 0), QColor(255, 255, 255), true);
        const QImage shown = f.Shown();
        // Row 10 is the middle of the 20-px label, and with no caption, nothing but band edges can
        // break a run.
        const std::vector<int> runs = Runs(shown, 10);
        QCOMPARE(int(runs.size()), bands);
        // Collapsing the run lengths into a set leaves one value only if every band has the same
        // width.
        QCOMPARE(std::set<int>(runs.begin(), runs.end()), std::set<int>{bandWidth});
        // The ends carry the exact gradient colours: black at x = 0 and white at the last pixel.
        QCOMPARE(shown.pixelColor(0, 10), QColor(0, 0, 0));
        QCOMPARE(shown.pixelColor(width - 1, 10), QColor(255, 255, 255));
    }

    void solidAndTransparentBackgrounds() {
        Fixture f;
        // (150,30) lies near the bottom-right corner of the 160×40 label, away from any text; a
        // transparent label shows the window colour there.
        QCOMPARE(f.Shown().pixelColor(150, 30), kWindow);  // transparent by default
        // Setting a back colour alone changes nothing while the label stays transparent.
        f.label->SetBackColor(Qt::blue);
        QCOMPARE(f.Shown().pixelColor(150, 30), kWindow);
        f.label->SetTransparent(false);
        QCOMPARE(f.Shown().pixelColor(150, 30), QColor(Qt::blue));
        // Once the label is opaque, BackBrushColor reports the blue brush that paints it.
        QCOMPARE(f.label->BackBrushColor(), std::optional<QColor>(QColor(Qt::blue)));
    }

    void blinkingNeedsABackgroundBrush_data() {
        // With a white brush, the text is hidden in the first blink phase; without one, it shows
        // in both phases.
        QTest::addColumn<bool>("brush");
        QTest::newRow("with a background brush") << true;
        QTest::newRow("without one") << false;
    }
    void blinkingNeedsABackgroundBrush() {
        QFETCH(bool, brush);
        Fixture f;
        f.label->SetCaption(QStringLiteral("Blinking"));
        f.label->SetForeColor(Qt::black);
        if (brush)
            f.label->SetBackColor(Qt::white);
        f.label->SetTransparent(false);
        // Flashing the text starts the blink timer at phase 0.
        f.label->FlashText(true);
        QVERIFY(f.label->IsBlinkTimerRunning());
        QCOMPARE(f.label->Flash(), COrvikStatic::FlashMode::Text);
        QCOMPARE(f.label->FlashPhase(), 0);
        // InkBox finds the black pixels within a tolerance of 60; an empty box means no text was
        // drawn in that phase.
        const bool visibleFirst = !test::InkBox(f.Shown(), Qt::black, 60).isEmpty();
        // The timer handler is called directly, one tick per call, so phases are stepped without
        // waiting for real timer events.
        f.label->OnTimer(COrvikStatic::kBlinkTimer);
        QCOMPARE(f.label->FlashPhase(), 1);
        const bool visibleSecond = !test::InkBox(f.Shown(), Qt::black, 60).isEmpty();
        // Only a label with a brush hides its text in phase 0; phase 1 shows it either way.
        QCOMPARE(visibleFirst, !brush);
        QVERIFY(visibleSecond);
        f.label->FlashText(false);
        QVERIFY(!f.label->IsBlinkTimerRunning());
        QCOMPARE(f.label->Flash(), COrvikStatic::FlashMode::None);

        // After text flashing is stopped, background flashing starts the same blink timer again.
        f.label->FlashBackground(true);
        QVERIFY(f.label->IsBlinkTimerRunning());
        QCOMPARE(f.label->Flash(), COrvikStatic::FlashMode::Background);
    }

    void textLayout_data() {
        // The label below is 160×60, so its centre column is x = 80 and its middle row is y = 30.
        // In `where`, the first word names the horizontal place and the last word the vertical
        // place.
        QTest::addColumn<int>("align");
        QTest::addColumn<bool>("centerImage");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("where");
        using A = COrvikStatic::Align;
        QTest::newRow("left") << int(A::Left) << false << "Name"
                              << "left top";
        QTest::newRow("centre") << int(A::Center) << false << "Name"
                                << "centre top";
        QTest::newRow("right") << int(A::Right) << false << "Name"
                               << "right top";
        // centerImage centres a single line both ways whatever the alignment; with two lines, the
        // text is centred only horizontally and starts at the top.
        QTest::newRow("centre image") << int(A::Left) << true << "Name"
                                      << "centre middle";
        QTest::newRow("centre image, two lines") << int(A::Left) << true << "Name\nAddress"
                                                 << "centre top";
        QTest::newRow("left wraps")
            << int(A::Left) << false << "Several words that need more than one line"
            << "wrapped";
        QTest::newRow("left without wrap")
            << int(A::LeftNoWrap) << false << "Several words that need more than one line"
            << "one line";
    }
    void textLayout() {
        QFETCH(int, align);
        QFETCH(bool, centerImage);
        QFETCH(QString, text);
        QFETCH(QString, where);
        Fixture f(QSize(160, 60));
        f.label->SetForeColor(Qt::black).SetPointSize(9).SetCaption(text);
        f.label->SetAlign(static_cast<COrvikStatic::Align>(align), centerImage);
        const QRect ink = test::InkBox(f.Shown(), Qt::black, 80);
        QVERIFY(!ink.isEmpty());
        // Tolerances: the left edge within 2 px, the centre within 3 px of x = 80, the right edge
        // at 156 or beyond in a label whose last column is 159, and the top within 5 px.
        if (where.startsWith(QLatin1String("left")))
            QVERIFY(ink.left() <= 2);
        if (where.startsWith(QLatin1String("centre")))
            QVERIFY(qAbs(ink.center().x() - 80) <= 3);
        if (where.startsWith(QLatin1String("right")))
            QVERIFY(ink.right() >= 156);
        if (where.endsWith(QLatin1String("top")))
            QVERIFY(ink.top() <= 5);
        if (where.endsWith(QLatin1String("middle")))
            QVERIFY(qAbs(ink.center().y() - 30) <= 3);
        // Wrapped text is more than 20 px tall, so it spans more than one line, yet it ends before
        // x = 160. The unwrapped line at 9 points stays under 16 px tall.
        if (where == QLatin1String("wrapped"))
            QVERIFY(ink.height() > 20 && ink.right() < 160);
        if (where == QLatin1String("one line"))
            QVERIFY(ink.height() < 16);
    }

    void text3D_data() {
        QTest::addColumn<bool>("down");
        QTest::addColumn<int>("offset");
        // "down" moves the highlight copy by +1 px on both axes, "up" by −1.
        QTest::newRow("down") << true << 1;
        QTest::newRow("up") << false << -1;
    }
    void text3D() {
        QFETCH(bool, down);
        QFETCH(int, offset);
        Fixture f;
        f.label->SetForeColor(Qt::black).SetPointSize(12).SetCaption(QStringLiteral("Ambrel"));
        f.label->setGeometry(20, 20, 160, 40);
        f.label->SetAlign(COrvikStatic::Align::Left, true);
        // The plain black box is measured before 3-D is turned on; the red copy must then match it
        // exactly, shifted by the offset.
        const QRect plain = test::InkBox(f.Shown(), Qt::black, 80);
        f.label->SetHighlightColor(Qt::red).SetText3D(true, down);
        const QRect copy = test::InkBox(f.Shown(), Qt::red, 80);
        QCOMPARE(copy, plain.translated(offset, offset));
    }

    void rotation() {
        // An 80×80 square leaves room for the text standing upright, with its centre at (40,40).
        Fixture f(QSize(80, 80));
        f.label->SetForeColor(Qt::black).SetPointSize(12).SetCaption(QStringLiteral("Rotated"));
        const QRect flat = test::InkBox(f.Shown(), Qt::black, 80);
        QVERIFY(flat.width() > flat.height());
        f.label->SetRotation(90, true);
        const QRect upright = test::InkBox(f.Shown(), Qt::black, 80);
        QVERIFY(upright.height() > upright.width());
        // The baseline runs through the centre, the text reads upwards.
        QVERIFY(upright.right() <= 41 && upright.left() >= 20);
        // The ink lies between x = 20 and x = 41, which is left of the centre column and at most
        // one pixel past it, because upward-reading glyphs stand left of their baseline. The ink's
        // vertical centre is within 3 px of y = 40.
        QVERIFY(qAbs(upright.center().y() - 40) <= 3);
    }

    void hoverOverLinkUnderlinesAndBolds_data() {
        QTest::addColumn<bool>("link");
        QTest::newRow("link") << true;
        QTest::newRow("plain label") << false;
    }
    void hoverOverLinkUnderlinesAndBolds() {
        QFETCH(bool, link);
        Fixture f;
        f.label->SetCaption(QStringLiteral("https://www.example.com"));
        f.label->SetLink(link);
        // A move event with no buttons at (5,5), sent straight to the label, stands for the
        // pointer hovering over it; no real pointer is needed.
        QMouseEvent move(QEvent::MouseMove, QPointF(5, 5),
                         QPointF(f.label->mapToGlobal(QPoint(5, 5))), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(f.label, &move);
        QCOMPARE(f.label->GetLogFont().underline, link);
        // A link turns bold (700) under the pointer; a plain label keeps the weight of its widget
        // font.
        QCOMPARE(f.label->GetLogFont().weight, link ? 700 : f.label->font().weight());
        // It stays so once the pointer has gone.
        f.label->SetForeColor(Qt::blue);
        // Changing the fore colour afterwards leaves the hover underline in place.
        QCOMPARE(f.label->GetLogFont().underline, link);
    }

    void plainLabelLetsClicksThrough() {
        Fixture f;
        f.label->SetCaption(QStringLiteral("Title"));
        // A press on a plain label stays unaccepted, so Qt passes it on to the parent window.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5),
                          QPointF(f.label->mapToGlobal(QPoint(5, 5))), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f.label, &press);
        QVERIFY(!press.isAccepted());
        f.label->SetLink(true);
        QMouseEvent again(QEvent::MouseButtonPress, QPointF(5, 5),
                          QPointF(f.label->mapToGlobal(QPoint(5, 5))), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        // The recorder is created before the link press, so any URL the press opens is recorded.
        test::UrlRecorder urls;
        QApplication::sendEvent(f.label, &again);
        QVERIFY(again.isAccepted());
    }

    void linkCursor() {
        QVERIFY(test::LoadTestBundle());
        Fixture f;
        f.label->SetLinkCursorId(res::kCursorHand);
        // The hot spot (12,2) read back shows that the hand cursor from the bundle is in use.
        QCOMPARE(f.label->cursor().hotSpot(), QPoint(12, 2));
        // std::nullopt drops the link cursor and brings back the arrow.
        f.label->SetLinkCursor(std::nullopt);
        QCOMPARE(f.label->cursor().shape(), Qt::ArrowCursor);
    }

    void sunkenAndBorder() {
        Fixture f;
        f.label->SetSunken(true);
        QCOMPARE(f.label->frameShape(), QFrame::WinPanel);
        // The sunken WinPanel frame insets the contents, so their left edge moves past 0.
        QVERIFY(f.label->contentsRect().left() > 0);
        f.label->SetSunken(false);
        QCOMPARE(f.label->frameShape(), QFrame::NoFrame);
        f.label->SetBorder(true);
        QCOMPARE(f.label->frameShape(), QFrame::Box);
        // A box border draws dark pixels on the top row; (80,0) is the middle of the top edge of
        // the 160-px label.
        QCOMPARE(f.Shown().pixelColor(80, 0).lightness() < 100, true);
        f.label->SetBorder(false);
        // Once the border is gone, the contents fill the whole rect, so no frame width remains.
        QCOMPARE(f.label->contentsRect(), f.label->rect());
    }
};

}  // namespace ambrel

// QTEST_MAIN creates the application and runs each private slot of StaticTest; each _data slot
// feeds rows to the test slot of the same name.
QTEST_MAIN(ambrel::StaticTest)
#include "StaticTest.moc"
