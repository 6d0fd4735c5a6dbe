/*
 * Implements a QLabel subclass that paints its own caption instead of relying on QLabel's drawing.
 * The setters store colours, alignment, effects and a LogFont description; the font setters
 * rebuild workingFont_ from logFont_, and most setters then repaint the label and the window area
 * beneath it at once. paintEvent either draws straight onto the widget (transparent) or into an
 * off-screen image copied in one step, and Draw picks between rotated single-line text and
 * flag-driven text with an optional offset 3-D copy. Link labels turn on mouse tracking and, on a
 * left click, either send kLinkClicked to the parent or open what LinkTarget allows. A blink timer
 * held in timers_ toggles flashPhase_ so flashing text alternates with the background brush
 * colour.
 */
#include "OrvikStatic.h"

#include <QDir>
#include <QFileInfo>

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QTimerEvent>
#include <QUrl>
#include <algorithm>

#include "Cursors.h"
#include "Shell.h"
#include "WindowMessage.h"

namespace ambrel {
namespace {

// Face names are cut to this many characters both when a font is described and in SetFaceName.
constexpr int kMaxFaceName = 31;
// Weights written into logFont_.weight by SetBold and by the link hover in mouseMoveEvent.
constexpr int kBold = 700;
constexpr int kNormal = 400;

// The description of a font the label is given when it is attached.
LogFont DescribeFont(const QFont& font) {
    // Only the fields set below are taken from the QFont; any other LogFont field keeps its
    // default value.
    LogFont description;
    // The font's pixel size is its character height.
    description.height = -QFontInfo(font).pixelSize();
    description.weight = font.weight();
    description.italic = font.italic();
    description.underline = font.underline();
    description.strikeOut = font.strikeOut();
    description.faceName = font.family().left(kMaxFaceName);
    return description;
}

// A function-local static shared by every label, so SetDocumentFolder changes the folder for all
// of them; it starts from the AMBREL_DOC_INSTALL_DIR build macro.
QString& DocumentFolderPath() {
    static QString folder = QStringLiteral(AMBREL_DOC_INSTALL_DIR);
    return folder;
}

// A local file a link may open: one inside the documentation folder, also
// once links are followed, and named without a host, query or "..".
bool IsDocument(const QUrl& url) {
    // A host would make it a network path and a query is not part of a file name, so either
    // rejects the link.
    if (!url.host().isEmpty() || url.hasQuery())
        return false;
    const QString path = url.path(QUrl::FullyDecoded);
    const QString folder = QDir::cleanPath(DocumentFolderPath());
    // The '/' appended to the folder keeps sibling folders out: with folder "/doc/x",
    // "/doc/x/a.html" passes but "/doc/xy/a.html" does not.
    if (path.split(QLatin1Char('/')).contains(QStringLiteral("..")) ||
        !QDir::cleanPath(path).startsWith(folder + QLatin1Char('/')))
        return false;
    const QFileInfo file(path);
    if (!file.exists())
        return true;  // opening it fails on its own
    // canonicalFilePath resolves symbolic links, so a link inside the folder that points elsewhere
    // fails here; it is empty when the folder does not exist, which rejects every file.
    const QString realFolder = QFileInfo(folder).canonicalFilePath();
    return !realFolder.isEmpty() &&
           file.canonicalFilePath().startsWith(realFolder + QLatin1Char('/'));
}

// Linear interpolation per channel from `from` (step 0) to `to` (step steps-1); e.g. red 0 to 255
// over 5 steps gives 0 + 255*2/4 = 127 at step 2. One step or fewer returns `from`, which also
// avoids dividing by zero.
QColor Mix(const QColor& from, const QColor& to, int step, int steps) {
    if (steps <= 1)
        return from;
    auto channel = [step, steps](int a, int b) { return a + (b - a) * step / (steps - 1); };
    return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()),
                  channel(from.blue(), to.blue()));
}

}  // namespace

COrvikStatic::COrvikStatic(QWidget* parent) : QLabel(parent) {
    foreColor_ = QApplication::palette().color(QPalette::WindowText);
    // The font description is taken from whatever font the widget has at construction; OnAttached
    // takes it again once the template has been applied.
    logFont_ = DescribeFont(font());
    workingFont_ = logFont_.ToQFont();
}

COrvikStatic::~COrvikStatic() = default;

void COrvikStatic::OnAttached(const bundle::ControlTemplate& entry) {
    // The template may have given the widget a different font, so the description and working font
    // are rebuilt from it here.
    logFont_ = DescribeFont(font());
    workingFont_ = logFont_.ToQFont();
    // Styles are checked in the order center, right, nowrap, so the first one present wins; with
    // none of them align_ keeps its current value.
    if (entry.HasStyle("center"))
        align_ = Align::Center;
    else if (entry.HasStyle("right"))
        align_ = Align::Right;
    else if (entry.HasStyle("nowrap"))
        align_ = Align::LeftNoWrap;
    update();
}

// ---- Repainting --------------------------------------------------------------------

void COrvikStatic::RepaintNow() {
    // repaint() draws synchronously, which is pointless for a hidden widget.
    if (!isVisible())
        return;
    repaint();
    // The window's area under the label, so a transparent label leaves no
    // old text behind.
    if (QWidget* window = parentWidget())
        window->repaint(geometry());
}

void COrvikStatic::FontChanged() {
    // Every font setter only edits logFont_; this turns the description into the QFont that Draw
    // actually uses.
    workingFont_ = logFont_.ToQFont();
    RepaintNow();
}

// ---- Operations -------------------------------------------------------------------------

COrvikStatic& COrvikStatic::SetBackColor(const QColor& color, const QColor& gradientEnd,
                                         bool gradient) {
    // The gradient ends are stored even when no gradient is drawn, and backBrush_ stays unchanged
    // when a gradient is chosen, so flashing text still uses the last solid colour.
    gradientFrom_ = color;
    gradientTo_ = gradientEnd;
    gradient_ = gradient;
    if (!gradient)
        backBrush_ = color;
    RepaintNow();
    return *this;
}

COrvikStatic& COrvikStatic::SetForeColor(const QColor& color) {
    foreColor_ = color;
    RepaintNow();
    return *this;
}

COrvikStatic& COrvikStatic::SetCaption(const QString& text) {
    setText(text);
    RepaintNow();
    return *this;
}

COrvikStatic& COrvikStatic::SetBold(bool bold) {
    logFont_.weight = bold ? kBold : kNormal;
    FontChanged();
    return *this;
}

COrvikStatic& COrvikStatic::SetFaceName(const QString& faceName, uint8_t charSet) {
    logFont_.faceName = faceName.left(kMaxFaceName);
    logFont_.charSet = charSet;
    FontChanged();
    return *this;
}

COrvikStatic& COrvikStatic::SetUnderline(bool underline) {
    logFont_.underline = underline;
    FontChanged();
    return *this;
}

COrvikStatic& COrvikStatic::SetItalic(bool italic) {
    logFont_.italic = italic;
    FontChanged();
    return *this;
}

// Worked example: 10 points at 96 dpi gives scaled 10 and height -((10*96+36)/72) = -13; at 192
// dpi scaled is 5 and the height is again -((5*192+36)/72) = -13. Adding 36 (half of 72) rounds to
// the nearest pixel, and the minus sign matches DescribeFont.
COrvikStatic& COrvikStatic::SetPointSize(int points) {
    // Scaled by 96 / (the screen's pixels per inch) first, so the height
    // comes out the same at every resolution.
    const int dpiX = std::max(1, logicalDpiX());
    const int dpiY = std::max(1, logicalDpiY());
    const int scaled = points * 96 / dpiX;
    // A point size gives the character height.
    logFont_.height = -((scaled * dpiY + 36) / 72);
    logFont_.width = 0;
    FontChanged();
    return *this;
}

COrvikStatic& COrvikStatic::SetSunken(bool sunken) {
    // Switching the sunken look off clears the frame only when it is the WinPanel this method
    // sets, so an existing box border survives.
    if (sunken) {
        setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    } else if (frameShape() == QFrame::WinPanel) {
        setFrameStyle(QFrame::NoFrame);
    }
    return *this;
}

COrvikStatic& COrvikStatic::SetBorder(bool border) {
    if (border) {
        setFrameStyle(QFrame::Box | QFrame::Plain);
        setLineWidth(1);
    } else if (frameShape() == QFrame::Box) {
        setFrameStyle(QFrame::NoFrame);
    }
    return *this;
}

COrvikStatic& COrvikStatic::SetTransparent(bool transparent) {
    transparent_ = transparent;
    RepaintNow();
    return *this;
}

COrvikStatic& COrvikStatic::FlashText(bool flash) {
    // Killing first stops a second call from starting another timer and restarts the blink at
    // phase 0, which Draw paints in the background colour.
    timers_.Kill(kBlinkTimer);
    if (flash) {
        flashPhase_ = 0;
        timers_.Set(this, kBlinkTimer, kBlinkMs);
        flashMode_ = FlashMode::Text;
    } else {
        flashMode_ = FlashMode::None;
    }
    return *this;
}

COrvikStatic& COrvikStatic::FlashBackground(bool flash) {
    // The phase is kept for the background too, but nothing is drawn
    // differently for it: a blinking background is not wanted anywhere.
    timers_.Kill(kBlinkTimer);
    if (flash) {
        flashPhase_ = 0;
        timers_.Set(this, kBlinkTimer, kBlinkMs);
        flashMode_ = FlashMode::Background;
    }
    return *this;
}

COrvikStatic& COrvikStatic::SetLink(bool link, const int* notify) {
    // notify is kept as a pointer and read on each click, so the caller can switch between
    // reporting and opening without calling this again.
    linkType_ = link ? LinkType::Url : LinkType::None;
    linkNotify_ = notify;
    reportsClicks_ = link;
    UpdateLinkBehaviour();
    return *this;
}

COrvikStatic& COrvikStatic::SetMailLink(bool link, const int* notify) {
    linkType_ = link ? LinkType::Mail : LinkType::None;
    linkNotify_ = notify;
    reportsClicks_ = link;
    UpdateLinkBehaviour();
    return *this;
}

void COrvikStatic::UpdateLinkBehaviour() {
    // Mouse tracking delivers move events without a pressed button, which the hover highlight in
    // mouseMoveEvent needs.
    setMouseTracking(linkType_ != LinkType::None);
}

COrvikStatic& COrvikStatic::SetLinkCursorId(int cursorId) {
    return SetLinkCursor(LoadCursorResource(cursorId));
}

COrvikStatic& COrvikStatic::SetLinkCursor(std::optional<QCursor> cursor) {
    // An empty optional restores the cursor the widget would otherwise inherit.
    cursor_ = std::move(cursor);
    if (cursor_)
        setCursor(*cursor_);
    else
        unsetCursor();
    return *this;
}

COrvikStatic& COrvikStatic::SetText3D(bool text3D, bool down) {
    text3D_ = text3D;
    text3DDown_ = down;
    RepaintNow();
    return *this;
}

COrvikStatic& COrvikStatic::SetRotation(int degrees, bool rotated) {
    // The angle is stored in tenths of a degree; Draw divides by 10 and rotates by the negative,
    // so 90 becomes 900 and rotate(-90). It is used only while `rotated` is true.
    logFont_.escapement = degrees * 10;
    logFont_.orientation = degrees * 10;
    rotated_ = rotated;
    FontChanged();
    return *this;
}

COrvikStatic& COrvikStatic::SetHighlightColor(const QColor& color) {
    highlightColor_ = color;
    RepaintNow();
    return *this;
}

COrvikStatic& COrvikStatic::SetLogFont(const LogFont& font) {
    logFont_ = font;
    FontChanged();
    return *this;
}

COrvikStatic& COrvikStatic::SetLinkUrl(const QString& url) {
    // No repaint: only LinkTarget reads the URL, and it is not drawn.
    linkUrl_ = url;
    return *this;
}

QColor COrvikStatic::GetForeColor() const {
    return foreColor_;
}

LogFont COrvikStatic::GetLogFont() const {
    return logFont_;
}

COrvikStatic& COrvikStatic::SetAlign(Align align, bool centerImage) {
    align_ = align;
    centerImage_ = centerImage;
    RepaintNow();
    return *this;
}

std::optional<QColor> COrvikStatic::BackBrushColor() const {
    return backBrush_;
}

// ---- Links ------------------------------------------------------------------------------

void COrvikStatic::SetDocumentFolder(const QString& folder) {
    DocumentFolderPath() = folder;
}

QString COrvikStatic::DocumentFolder() {
    return DocumentFolderPath();
}

QString COrvikStatic::LinkTarget() const {
    if (linkType_ == LinkType::Url) {
        // Web addresses, and of local files only the installed
        // documentation: a label's text never starts a local program or
        // opens any other local file.
        const QString target = (linkUrl_.isEmpty() ? text() : linkUrl_).trimmed();
        // fromUserInput turns bare host names into http URLs and absolute paths into file: URLs,
        // so both still pass the scheme check below; an empty target yields an invalid URL and
        // nothing is opened.
        const QUrl url = QUrl::fromUserInput(target);
        const QString scheme = url.scheme().toLower();
        const bool allowed = scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
                             scheme == QLatin1String("mailto") ||
                             (scheme == QLatin1String("file") && IsDocument(url));
        if (!url.isValid() || !allowed)
            return {};
        return url.toString(QUrl::FullyEncoded);
    }
    if (linkType_ == LinkType::Mail) {
        // The whole text is the address: it cannot add a subject, a body or
        // attachments to the mail.
        const QString address = text().trimmed();
        if (address.isEmpty())
            return {};
        QUrl url;
        url.setScheme(QStringLiteral("mailto"));
        // DecodedMode takes the whole text as path data, so characters such as '?' are
        // percent-encoded in the result rather than starting a query.
        url.setPath(address, QUrl::DecodedMode);
        return url.toString(QUrl::FullyEncoded);
    }
    return {};
}

void COrvikStatic::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QLabel::mousePressEvent(event);
        return;
    }
    // The header lives on this stack frame, and its address is passed as the message's LParam.
    if (linkNotify_ != nullptr && *linkNotify_ != 0) {
        NotifyHeader header{this, ControlId(this), kLinkClicked};
        SendWindowMessage(parentWidget(), kWmNotify, static_cast<WParam>(header.controlId),
                          reinterpret_cast<LParam>(&header));
        event->accept();
        return;
    }
    if (linkType_ != LinkType::None) {
        const QString target = LinkTarget();
        // The target is already fully encoded, so StrictMode parses it back without
        // re-interpreting percent signs.
        if (!target.isEmpty())
            OpenUrl(QUrl(target, QUrl::StrictMode));
    }
    // A label that reports no clicks lets them through to its window (which
    // may be dragged by it).
    if (reportsClicks_)
        event->accept();
    else
        event->ignore();
}

void COrvikStatic::mouseMoveEvent(QMouseEvent* event) {
    // Testing underline makes this happen once, on the first move over the link; a label whose
    // underline is already set is not made bold here.
    if (linkType_ != LinkType::None && !logFont_.underline) {
        logFont_.underline = true;
        logFont_.weight = kBold;
        FontChanged();
    }
    QLabel::mouseMoveEvent(event);
}

// ---- Blinking --------------------------------------------------------------------------

void COrvikStatic::OnTimer(int id) {
    if (id != kBlinkTimer)
        return;
    // The phase alternates between 0 and 1.
    flashPhase_ ^= 1;
    RepaintNow();
}

void COrvikStatic::timerEvent(QTimerEvent* event) {
    // Qt timer ids are mapped back to the label's own ids; anything unknown goes to QLabel, which
    // may run timers of its own.
    if (std::optional<int> id = timers_.IdOf(event->timerId())) {
        OnTimer(*id);
        return;
    }
    QLabel::timerEvent(event);
}

// ---- Painting ------------------------------------------------------------------------------

int COrvikStatic::TextFlags() const {
    const QString caption = text();
    int flags = 0;
    // The centre-image style ignores align_: a single line is centred both ways, while several
    // lines are centred horizontally from the top.
    if (centerImage_) {
        flags = caption.contains(QLatin1Char('\n')) ? (Qt::AlignHCenter | Qt::AlignTop)
                                                    : (Qt::AlignCenter | Qt::TextSingleLine);
    } else {
        switch (align_) {
            case Align::Center:
                flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
                break;
            case Align::Right:
                flags = Qt::AlignRight | Qt::AlignTop | Qt::TextWordWrap;
                break;
            case Align::LeftNoWrap:
                flags = Qt::AlignLeft | Qt::AlignTop;
                break;
            case Align::Left:
                flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
                break;
        }
    }
    if (caption.contains(QLatin1Char('\t')))
        flags |= Qt::TextExpandTabs;
    return flags;
}

void COrvikStatic::DrawBackground(QPainter& painter) const {
    const QRect area(QPoint(0, 0), contentsRect().size());
    if (!gradient_) {
        painter.fillRect(area, backBrush_ ? QBrush(*backBrush_) : palette().button());
        return;
    }
    // Vertical bands from left to right, at most kMaxGradientBands of them,
    // sharing the width evenly so the last one ends at the right edge.
    const int width = area.width();
    // A narrow label gets one band per pixel, and width 0 gives no bands. With width 250 and 100
    // bands, band 0 spans 0..2, band 1 spans 2..5 and band 99 spans 247..250, ending exactly at
    // the right edge.
    const int bands = std::min(width, kMaxGradientBands);
    for (int band = 0; band < bands; ++band) {
        const int left = band * width / bands;
        const int right = (band + 1) * width / bands;
        painter.fillRect(QRect(left, 0, right - left, area.height()),
                         Mix(gradientFrom_, gradientTo_, band, bands));
    }
}

void COrvikStatic::Draw(QPainter& painter) {
    // The area starts at (0,0) because paintEvent has already moved the painter to the contents
    // origin or handed it an image of the contents size.
    const QRect area(QPoint(0, 0), contentsRect().size());
    if (!transparent_)
        DrawBackground(painter);
    QColor colour = foreColor_;
    // Blinking text takes the background's colour every other phase.
    if (flashMode_ == FlashMode::Text && backBrush_ && flashPhase_ == 0)
        colour = *backBrush_;
    painter.setFont(workingFont_);
    painter.setPen(colour);
    const QString caption = text();
    if (rotated_) {
        // About the centre, on the text's baseline.
        painter.save();
        // Example: in a 200x40 area with a caption 80 pixels wide, the text starts at (-40, 0)
        // relative to (100, 20), so it is centred horizontally with its baseline through the
        // centre. Rotated text takes neither the alignment flags nor the 3-D copy.
        painter.translate(QPointF(area.width() / 2.0, area.height() / 2.0));
        painter.rotate(-logFont_.escapement / 10.0);
        const int advance = QFontMetrics(workingFont_).horizontalAdvance(caption);
        painter.drawText(QPointF(-advance / 2.0, 0), caption);
        painter.restore();
        return;
    }
    const int flags = TextFlags();
    painter.drawText(area, flags, caption);
    // The highlight copy is drawn after the main text, one pixel down and right (down) or up and
    // left, so it lies on top of it.
    if (text3D_) {
        const int offset = text3DDown_ ? 1 : -1;
        painter.setPen(highlightColor_);
        painter.drawText(area.translated(offset, offset), flags, caption);
    }
}

void COrvikStatic::paintEvent(QPaintEvent*) {
    QPainter screen(this);
    const QRect client = contentsRect();
    if (transparent_) {
        screen.save();
        screen.translate(client.topLeft());
        // The clip keeps the text out of the frame, which drawFrame paints afterwards.
        screen.setClipRect(QRect(QPoint(0, 0), client.size()));
        Draw(screen);
        screen.restore();
    } else if (!client.isEmpty()) {
        // Drawn into a memory picture first and copied in one step.
        QImage memory(client.size(), QImage::Format_ARGB32_Premultiplied);
        memory.fill(Qt::transparent);
        {
            QPainter painter(&memory);
            painter.setRenderHint(QPainter::TextAntialiasing);
            Draw(painter);
        }
        screen.drawImage(client.topLeft(), memory);
    }
    // The frame is drawn last so neither the background nor the text covers it.
    drawFrame(&screen);
}

}  // namespace ambrel
