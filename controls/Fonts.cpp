/*
 * Builds fonts from a font-name id. FontTableRow finds the id's table row, FontPixelHeight turns
 * the row's size string from points into pixels, and MakeLogFont combines both with the id's
 * string as the face name. ToQFont then turns that LogFont into a QFont, converting a positive
 * cell height into an em pixel size with EmPixelsForCellHeight.
 */
#include "Fonts.h"

#include <QFontMetrics>
#include <algorithm>

#include "FontTable.h"
#include "Layout.h"
#include "ResourceBundle.h"

namespace ambrel {
namespace {

constexpr int kMaxFaceName = 31;
constexpr int kDialogFontId = 1006;
const char kFallbackFace[] = "DejaVu Sans";

}  // namespace

QFont LogFont::ToQFont() const {
    QFont font(faceName.isEmpty() ? QString::fromLatin1(kFallbackFace) : faceName);
    font.setStyleHint(QFont::SansSerif);
    // Clamped to 100..900 before the cast, so a weight of 0 becomes 100.
    font.setWeight(static_cast<QFont::Weight>(qBound(100, weight, 900)));
    font.setItalic(italic);
    font.setUnderline(underline);
    font.setStrikeOut(strikeOut);
    // A zero height sets no pixel size, so the QFont keeps its default size.
    if (height > 0)
        font.setPixelSize(EmPixelsForCellHeight(font, height));
    else if (height < 0)
        font.setPixelSize(-height);
    return font;
}

int EmPixelsForCellHeight(QFont font, int cellHeight) {
    auto cellAt = [&font](int pixels) {
        font.setPixelSize(pixels);
        const QFontMetrics metrics(font);
        return metrics.ascent() + metrics.descent();
    };
    // The face's proportion measured at a large size gives the estimate;
    // the rounding of the metrics is settled by trying its neighbours.
    constexpr int kReference = 200;
    const int measured = cellAt(kReference);
    // Rounded ratio. For example, a face measuring 232 pixels at 200 and asked for a 16-pixel cell
    // gives (3200 + 116) / 232 = 14. A face that measures 0 falls back to the cell height itself.
    const int estimate =
        measured > 0 ? (cellHeight * kReference + measured / 2) / measured : cellHeight;
    constexpr int kTried = 2;
    int best = 0;
    // The sizes are tried in ascending order, so the last one that fits is the largest that fits.
    for (int pixels = std::max(1, estimate - kTried); pixels <= estimate + kTried; ++pixels) {
        if (cellAt(pixels) <= cellHeight)
            best = pixels;
    }
    // When no tried size fits, the smallest one tried is used.
    return best > 0 ? best : std::max(1, estimate - kTried);
}

FontRow FontTableRow(int fontNameId) {
    for (const FontEntry& entry : kFontTable) {
        if (entry.nameId == fontNameId)
            return {entry.sizeId, entry.weight, entry.italic};
    }
    // An unknown id gets the default size string, weight 400 and upright.
    return {kFontDefaultSize, 400, false};
}

int FontPixelHeight(int fontNameId) {
    int points = ReadLayoutInt(FontTableRow(fontNameId).sizeId);
    // Integer division: 9 gives 12 and 10 gives 13. MakeLogFont stores this as a positive height,
    // which ToQFont treats as a cell height.
    return (points >= 1 && points <= 100) ? points * 96 / 72 : 8;
}

LogFont MakeLogFont(int fontNameId) {
    FontRow row = FontTableRow(fontNameId);
    LogFont font;
    font.height = FontPixelHeight(fontNameId);
    font.weight = row.weight;
    font.italic = row.italic;
    // A missing string leaves the face empty, and ToQFont then uses the fallback face.
    font.faceName = FindString(fontNameId).value_or(QString()).left(kMaxFaceName);
    return font;
}

QFont MakeDialogFont() {
    LogFont font = MakeLogFont(kDialogFontId);
    // Forced upright, whatever the table row says.
    font.italic = false;
    if (font.faceName.isEmpty())
        font.faceName = QString::fromLatin1(kFallbackFace);
    return font.ToQFont();
}

}  // namespace ambrel
