/*
 * Owner-drawn push button whose look is driven by two fields, state and previousState. The mouse,
 * leave and hide handlers change them through SetState, and CurrentPicture picks one of four
 * pictures from them and the style. The hover begins on a move without the left button held and
 * starts a 10 ms poll in timers_; OnTimer, leaveEvent and hideEvent end it through EndHover.
 * paintEvent composes the captured background, the border, the picture and the text off-screen.
 * Pictures are either borrowed through SetButtonImages or owned in ownedImages_ after
 * LoadButtonImages.
 */
#include "OrvikButton.h"

#include <qdrawutil.h>
#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QStyleOptionFocusRect>
#include <QTimerEvent>

#include "Cursors.h"
#include "ImageCache.h"

namespace ambrel {

COrvikButton::COrvikButton(QWidget* parent) : QPushButton(parent) {
    // Both colours are read once from the application palette; later palette changes do not reach
    // them.
    normalTextColor = QApplication::palette().color(QPalette::WindowText);
    highlightTextColor = QApplication::palette().color(QPalette::Highlight);
    // Tracking delivers moves without a button held, which is the only way the hover starts.
    setMouseTracking(true);
    setFlat(true);
}

COrvikButton::~COrvikButton() = default;

bool COrvikButton::SetButtonImages(const QImage* normal, const QImage* hover, const QImage* pressed,
                                   const QImage* disabled) {
    // Checked before anything changes, so a failed call keeps the current pictures.
    if (normal == nullptr || hover == nullptr || pressed == nullptr || disabled == nullptr)
        return false;
    normalImage = normal;
    hoverImage = hover;
    pressedImage = pressed;
    disabledImage = disabled;
    // Pictures loaded by id earlier are no longer shown.
    for (auto& owned : ownedImages_) {
        const QImage* picture = owned.get();
        if (picture != normal && picture != hover && picture != pressed && picture != disabled)
            owned.reset();
    }
    update();
    return true;
}

bool COrvikButton::LoadButtonImages(int disabledId, int normalId, int hoverId, int pressedId,
                                    const QString& type) {
    // The order is normal, hover, pressed, disabled, unlike the parameter order; the pointer
    // assignments below use these indices.
    std::array<std::unique_ptr<QImage>, 4> loaded = {
        LoadImageResource(normalId, type), LoadImageResource(hoverId, type),
        LoadImageResource(pressedId, type), LoadImageResource(disabledId, type)};
    // This is cleared whether or not the loads succeed, so the background is not drawn until
    // CaptureParentBackground runs again.
    backgroundCaptured = false;
    for (const auto& picture : loaded) {
        // On failure the old pictures stay; the loaded ones are freed when `loaded` goes out of
        // scope.
        if (!picture)
            return false;
    }
    normalImage = loaded[0].get();
    hoverImage = loaded[1].get();
    pressedImage = loaded[2].get();
    disabledImage = loaded[3].get();
    // Moving the unique_ptrs keeps the addresses just stored and frees the pictures owned before.
    ownedImages_ = std::move(loaded);
    update();
    return true;
}

void COrvikButton::CaptureParentBackground(const QImage& parentSurface) {
    // geometry() is in parent coordinates, so parentSurface must use the parent's origin.
    background = parentSurface.copy(geometry());
    backgroundCaptured = true;
    update();
}

void COrvikButton::MoveTo(int left, int top, int right, int bottom) {
    // Corners are inclusive: (10, 20, 59, 39) gives a 50 by 20 button.
    setGeometry(left, top, right - left + 1, bottom - top + 1);
}

void COrvikButton::SetPointerCursor(std::optional<QCursor> cursor) {
    pointerCursor = std::move(cursor);
    if (pointerCursor)
        setCursor(*pointerCursor);
    else
        unsetCursor();
}

bool COrvikButton::UseHandCursor(int cursorId) {
    std::optional<QCursor> hand = LoadCursorResource(cursorId);
    // A missing cursor leaves the current cursor in place.
    if (!hand)
        return false;
    SetPointerCursor(std::move(hand));
    return true;
}

// ---- Picture and drawing --------------------------------------------------------

const QImage* COrvikButton::CurrentPicture() const {
    if (normalImage == nullptr || hoverImage == nullptr || pressedImage == nullptr ||
        disabledImage == nullptr)
        return nullptr;
    // Disabled wins over every style and state.
    if (!isEnabled())
        return disabledImage;
    if (buttonStyle == kStyleTwoState) {
        if (checked)
            return pressedImage;
        return state == kStateHover ? hoverImage : normalImage;
    }
    if (buttonStyle == kStyleTriValue) {
        if (triValue == 1)
            return hoverImage;
        if (triValue == 2)
            return pressedImage;
        return normalImage;
    }
    // The pair tells transitions apart. A press from hover shows the pressed picture; a release
    // inside then shows hover. A pointer leaving while held gives Normal after Pressed, which
    // still shows pressed. A release after that gives Released after Normal and shows normal.
    switch (state) {
        case kStateHover:
            return previousState == kStatePressed ? pressedImage : hoverImage;
        case kStateNormal:
            return previousState == kStatePressed ? pressedImage : normalImage;
        case kStateReleased:
            return previousState == kStateNormal ? normalImage : hoverImage;
        case kStatePressed:
            return previousState == kStateNormal ? normalImage : pressedImage;
        default:
            return normalImage;
    }
}

std::optional<QPoint> COrvikButton::PicturePosition() const {
    const QImage* picture = CurrentPicture();
    if (picture == nullptr)
        return std::nullopt;
    const QSize area = size();
    const QSize own = picture->size();
    QPoint at;
    if (buttonStyle == kStylePicture || buttonStyle == kStyleTwoState ||
        buttonStyle == kStyleTriValue) {
        // Centred: an 80 by 30 button with a 64 by 24 picture puts it at (8, 3).
        at = QPoint((area.width() - own.width()) / 2, (area.height() - own.height()) / 2);
    } else if (buttonStyle == kStylePictureText && !text().isEmpty()) {
        // textPosition 0 places the picture at the left edge, centred vertically; any other value
        // places it at the top, centred horizontally.
        at = textPosition == 0 ? QPoint(1, (area.height() - own.height()) / 2)
                               : QPoint((area.width() - own.width()) / 2, 1);
    } else {
        // Text-only buttons, picture-text buttons without a caption and any other style value draw
        // no picture.
        return std::nullopt;
    }
    // The pressed look shifts one pixel right and down, also while the pointer is outside with the
    // button held.
    if (state == kStatePressed || (state == kStateNormal && previousState == kStatePressed))
        at += QPoint(1, 1);
    return at;
}

QFont COrvikButton::TextFont() const {
    QFont font(faceName);
    font.setStyleHint(QFont::SansSerif);
    // pointSize is in tenths, so 100 gives 10 pt; zero or a negative value also gives 10 pt.
    font.setPointSizeF(pointSize > 0 ? pointSize / 10.0 : 10.0);
    return font;
}

void COrvikButton::DrawBorder(QPainter& painter) const {
    const QRect box = rect();
    if (!flatBorder) {
        qDrawWinButton(&painter, box, palette(), state == kStatePressed);
        // Focus draws a black frame, extra inner lines on the right and bottom, and a dotted
        // rectangle inset by 4.
        if (focused) {
            painter.setPen(Qt::black);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(box.adjusted(0, 0, -1, -1));
            painter.drawLine(box.right() - 2, box.top() + 2, box.right() - 2, box.bottom() - 2);
            painter.drawLine(box.left() + 2, box.bottom() - 2, box.right() - 2, box.bottom() - 2);
            QPen dotted(Qt::black, 1, Qt::DotLine);
            painter.setPen(dotted);
            painter.drawRect(box.adjusted(4, 4, -5, -5));
        }
        return;
    }
    // A flat border shows only when enabled: raised for hover or released, sunken for pressed,
    // none for normal. `enabled` is the value paintEvent last stored.
    if (!enabled)
        return;
    if (state == kStateHover || state == kStateReleased)
        qDrawShadeRect(&painter, box, palette(), false, 1);
    else if (state == kStatePressed)
        qDrawShadeRect(&painter, box, palette(), true, 1);
}

void COrvikButton::DrawPicture(QPainter& painter) const {
    std::optional<QPoint> at = PicturePosition();
    if (!at)
        return;
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Not null here, because PicturePosition returned a position only for a picture.
    painter.drawImage(*at, *CurrentPicture());
}

void COrvikButton::DrawText(QPainter& painter) const {
    const QString caption = text();
    if (caption.isEmpty())
        return;
    if (buttonStyle != kStyleText && buttonStyle != kStylePictureText)
        return;
    const QFont font = TextFont();
    const QFontMetrics metrics(font);
    const int textWidth = metrics.horizontalAdvance(caption);
    const int textHeight = metrics.height();
    const int w = width();
    const int h = height();
    QPoint at;
    if (buttonStyle == kStyleText) {
        int x = textAlign == 1 ? (w - textWidth) / 2 : textAlign == 2 ? w - textWidth - 1 : 1;
        at = QPoint(x, (h - textHeight) / 2);
    } else {
        const QImage* picture = CurrentPicture();
        const QSize own = picture != nullptr ? picture->size() : QSize(0, 0);
        if (textPosition == 1) {
            const int top = 1 + own.height();
            // Centred in the space under the picture: a height of 40, a picture 16 high and text
            // 14 high give top 17 and y 21.
            at = QPoint((w - textWidth) / 2, top + (h - top - textHeight) / 2);
        } else {
            const int left = 1 + own.width();
            at = QPoint(left + (w - left - textWidth) / 2, (h - textHeight) / 2);
        }
    }
    if (state == kStatePressed)
        at += QPoint(1, 1);
    // The highlight colour is used only when enabled and hovered or pressed.
    const bool highlighted = enabled && (state == kStateHover || state == kStatePressed);
    painter.setPen(highlighted ? highlightTextColor : normalTextColor);
    painter.setFont(font);
    painter.drawText(QRect(at, QSize(textWidth, textHeight)), Qt::AlignLeft | Qt::AlignTop,
                     caption);
}

void COrvikButton::paintEvent(QPaintEvent*) {
    // The owner-draw item state.
    enabled = isEnabled();
    focused = hasFocus();
    // Composed off-screen over the captured background, then copied in one
    // step. Before the window has handed over its background the button is
    // drawn straight over whatever the window painted under it.
    QImage surface(size(), QImage::Format_ARGB32_Premultiplied);
    surface.fill(Qt::transparent);
    {
        QPainter painter(&surface);
        painter.setRenderHint(QPainter::TextAntialiasing);
        if (backgroundCaptured && !background.isNull())
            painter.drawImage(0, 0, background);
        // Drawing order matters: each step paints over the one before.
        if (drawBorder)
            DrawBorder(painter);
        DrawPicture(painter);
        DrawText(painter);
    }
    QPainter screen(this);
    screen.drawImage(0, 0, surface);
}

QSize COrvikButton::sizeHint() const {
    // Layouts size a button with pictures to its normal picture.
    if (normalImage != nullptr)
        return normalImage->size();
    return QPushButton::sizeHint();
}

// ---- Mouse and timer ----------------------------------------------------------------

void COrvikButton::SetState(int next) {
    // Only the last transition is remembered; CurrentPicture and mouseReleaseEvent depend on it.
    previousState = state;
    state = next;
    update();
}

void COrvikButton::mouseMoveEvent(QMouseEvent* event) {
    // mouseInside keeps later moves from restarting the poll; tri-value buttons never enter hover.
    if (!(event->buttons() & Qt::LeftButton) && !mouseInside && isEnabled() &&
        buttonStyle != kStyleTriValue) {
        SetState(kStateHover);
        mouseInside = true;
        timers_.Set(this, kHoverTimer, kHoverPollMs);
    }
    QPushButton::mouseMoveEvent(event);
}

void COrvikButton::OnTimer(int id) {
    if (id != kHoverTimer)
        return;
    // QCursor::pos() is global, so the button's rectangle is mapped to screen coordinates too.
    const QRect onScreen(mapToGlobal(QPoint(0, 0)), size());
    if (!onScreen.contains(QCursor::pos()) && mouseInside && isEnabled())
        EndHover();
}

void COrvikButton::EndHover() {
    // The poll is stopped even when the hover had already ended.
    timers_.Kill(kHoverTimer);
    if (!mouseInside)
        return;
    mouseInside = false;
    SetState(kStateNormal);
}

void COrvikButton::leaveEvent(QEvent* event) {
    EndHover();
    QPushButton::leaveEvent(event);
}

void COrvikButton::hideEvent(QHideEvent* event) {
    EndHover();
    QPushButton::hideEvent(event);
}

void COrvikButton::timerEvent(QTimerEvent* event) {
    // Only timers registered in timers_ reach OnTimer; all others go to the base class.
    if (std::optional<int> id = timers_.IdOf(event->timerId())) {
        OnTimer(*id);
        return;
    }
    QPushButton::timerEvent(event);
}

void COrvikButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        SetState(kStatePressed);
    QPushButton::mousePressEvent(event);
}

void COrvikButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QPushButton::mouseReleaseEvent(event);
        return;
    }
    // The release is recorded before checking previousState, so previousState now holds the state
    // at the moment of release.
    SetState(kStateReleased);
    const QPoint at = event->position().toPoint();
    if (previousState == kStateNormal) {
        // The pointer left the button while it was down: no click. The
        // parent hears of the release point as a mouse move.
        const LParam point = ((at.y() & 0xFF) << 8) | (at.x() & 0xFF);
        SendWindowMessage(parentWidget(), kWmMouseMove, kReleasedOutsideKeys, point);
        setDown(false);
        // The base handler is skipped, so QPushButton emits no clicked().
        event->accept();
        return;
    }
    // Only a release inside completes the click (and checks a two-state button).
    if (hitButton(at))
        checked = true;
    QPushButton::mouseReleaseEvent(event);
}

void COrvikButton::changeEvent(QEvent* event) {
    // Repaints so the disabled picture appears or goes away.
    if (event->type() == QEvent::EnabledChange)
        update();
    QPushButton::changeEvent(event);
}

void COrvikButton::focusInEvent(QFocusEvent* event) {
    // Repaints so the focus marks, drawn only with the raised border, follow the focus.
    QPushButton::focusInEvent(event);
    update();
}

void COrvikButton::focusOutEvent(QFocusEvent* event) {
    QPushButton::focusOutEvent(event);
    update();
}

}  // namespace ambrel
