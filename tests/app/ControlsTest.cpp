// The image and layout helpers: layout strings, fonts, texts and the image
// cache.

#include <QBuffer>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QTemporaryDir>
#include <QTest>

#include "Fonts.h"
#include "GuiTestSupport.h"
#include "ImageCache.h"
#include "Layout.h"
#include "ResourceBundle.h"
#include "SystemMessage.h"
#include "UiString.h"

namespace ambrel {

// The height a font's text takes from ascent to descent.
static int CellHeight(const QFont& font) {
    // Ascent plus descent, so a font's line gap is left out.
    const QFontMetrics metrics(font);
    return metrics.ascent() + metrics.descent();
}

class ControlsTest : public QObject {
    Q_OBJECT
private:
    // Holds strings.txt; each UseStrings call overwrites it.
    QTemporaryDir dir_;

    // A resource source made of the given string table.
    void UseStrings(const QByteArray& table) {
        QFile file(dir_.filePath(QStringLiteral("strings.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(table);
        file.close();
        // Reloads the resources from the folder, so each test sees only the table it has just
        // written.
        UseBuiltInResources(dir_.path(), 0);
    }

private slots:
    // Releases the cache after every test, so decode counts and loaded bundles do not carry over
    // into the next test.
    void cleanup() { ReleaseImageCache(); }

    void layoutRectangles_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QRect>("expected");
        const QRect fallback(1, 2, 3, 4);
        QTest::newRow("valid") << QByteArray("5,10,120,24") << QRect(5, 10, 120, 24);
        QTest::newRow("blanks after commas")
            << QByteArray(" 5, 10, 120, 24") << QRect(5, 10, 120, 24);
        // A zero or negative field, more than 10000, fewer than four numbers or a blank before a
        // comma all give the fallback. A blank after a comma is accepted.
        QTest::newRow("zero") << QByteArray("0,10,20,30") << fallback;
        QTest::newRow("too large") << QByteArray("10,10,20,10001") << fallback;
        QTest::newRow("largest") << QByteArray("10,10,20,10000") << QRect(10, 10, 20, 10000);
        QTest::newRow("negative") << QByteArray("-5,10,20,30") << fallback;
        QTest::newRow("three numbers") << QByteArray("5,10,120") << fallback;
        QTest::newRow("blank before comma") << QByteArray("5 ,10,120,24") << fallback;
        // A null text writes a table without string 1, so the rectangle is looked up and not
        // found.
        QTest::newRow("missing") << QByteArray() << fallback;
    }
    void layoutRectangles() {
        QFETCH(QByteArray, text);
        QFETCH(QRect, expected);
        // The rectangle is always read from string 1, and 1,2,3,4 is the fallback to expect.
        UseStrings(text.isNull() ? QByteArray("2=x\n") : "1=" + text + "\n");
        LayoutRect rect = ReadLayoutRect(1, LayoutRect::FromQRect(QRect(1, 2, 3, 4)));
        QCOMPARE(rect.ToQRect(), expected);
    }

    void layoutNumbersAndColours() {
        // Numbers stop at the first non-digit, so "  -3px" reads -3 and "abc" reads 0. A missing
        // string also reads 0.
        UseStrings("1=42\n2=  -3px\n3=abc\n4=255,128,0\n5=256,257,-1\n6=1,2\n");
        QCOMPARE(ReadLayoutInt(1), 42);
        QCOMPARE(ReadLayoutInt(2), -3);
        QCOMPARE(ReadLayoutInt(3), 0);
        QCOMPARE(ReadLayoutInt(99), 0);
        QCOMPARE(ReadLayoutColor(4), QColor(255, 128, 0));
        // 256 keeps 0, 257 keeps 1, and -1 keeps 255.
        QCOMPARE(ReadLayoutColor(5), QColor(0, 1, 255));  // the low 8 bits
        // Two numbers give black rather than a partial colour.
        QCOMPARE(ReadLayoutColor(6), QColor(0, 0, 0));
        // With no string 7, the given rectangle comes back unchanged.
        QCOMPARE(LayoutRect({5, 10, 125, 34}), ReadLayoutRect(7, {5, 10, 125, 34}));
    }

    void fontSizes_data() {
        QTest::addColumn<QByteArray>("size");
        QTest::addColumn<int>("pixels");
        // Within 1 to 100 the rows fit size times 4/3, truncated: 14 gives 18.67 and so 18, and
        // 100 gives 133. Zero, 101 and a missing size all give 8.
        QTest::newRow("0") << QByteArray("0") << 8;
        QTest::newRow("1") << QByteArray("1") << 1;
        QTest::newRow("12") << QByteArray("12") << 16;
        QTest::newRow("14") << QByteArray("14") << 18;
        QTest::newRow("100") << QByteArray("100") << 133;
        QTest::newRow("101") << QByteArray("101") << 8;
        QTest::newRow("missing") << QByteArray() << 8;
    }
    void fontSizes() {
        QFETCH(QByteArray, size);
        QFETCH(int, pixels);
        // Writes both size strings, so a font that is in the table and one that is not are both
        // checked. The missing row writes neither.
        UseStrings(size.isNull() ? QByteArray("1=x\n") : "1030=" + size + "\n1005=" + size + "\n");
        QCOMPARE(FontPixelHeight(1025), pixels);  // through the table: size string 1030
        QCOMPARE(FontPixelHeight(4711), pixels);  // not in the table: size string 1005
    }

    // A positive height is the cell the text takes (ascent plus descent),
    // a negative one the character height, in the bundles' two faces.
    void logFontHeights_data() {
        QTest::addColumn<QString>("face");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("bold");
        for (const char* face : {"DejaVu Sans", "WenQuanYi Micro Hei"}) {
            for (int height : {12, 13, 14, 16, 18, 21, 24, -12, -16}) {
                for (bool bold : {false, true}) {
                    QTest::addRow("%s %d%s", face, height, bold ? " bold" : "")
                        << QString::fromLatin1(face) << height << bold;
                }
            }
        }
    }
    void logFontHeights() {
        QFETCH(QString, face);
        QFETCH(int, height);
        QFETCH(bool, bold);
        // Qt substitutes another family for a missing face, and heights would then be measured in
        // the wrong face.
        if (QFontInfo(QFont(face)).family() != face)
            QSKIP("the face is not installed");
        LogFont description;
        description.faceName = face;
        description.height = height;
        description.weight = bold ? 700 : 400;
        const QFont font = description.ToQFont();
        QCOMPARE(QFontInfo(font).family(), face);
        if (height > 0) {
            // Faces come in whole pixel sizes: a cell between two of them is
            // met by the smaller, a pixel short at most.
            const int cell = CellHeight(font);
            QVERIFY2(cell == height || cell == height - 1, qPrintable(QString::number(cell)));
            QVERIFY(QFontInfo(font).pixelSize() < height);  // the em is smaller than the cell
        } else {
            // A negative height asks for the em in pixels, and that size must come out exactly.
            QCOMPARE(QFontInfo(font).pixelSize(), -height);
        }
    }

    void logFontFields() {
        // The size strings follow the same rule: 12 gives 16 for 1025, 11 gives 14 for the italic
        // font and 10 gives 13 for the dialog font. The 40-character face name checks the cut.
        UseStrings("1025=Arial\n1030=12\n1026=" + QByteArray(40, 'F') +
                   "\n1032=11\n1006=Dialog Face\n1031=10\n");
        LogFont bold = MakeLogFont(1025);
        QCOMPARE(bold.height, 16);
        QCOMPARE(bold.weight, 700);
        QVERIFY(!bold.italic && !bold.underline && !bold.strikeOut);
        QCOMPARE(bold.charSet, uint8_t{0});
        QCOMPARE(bold.pitchAndFamily, uint8_t{0x20});
        QCOMPARE(bold.faceName, QStringLiteral("Arial"));
        QFont font = bold.ToQFont();
        QCOMPARE(CellHeight(font), 16);
        QCOMPARE(font.weight(), QFont::Bold);

        LogFont italic = MakeLogFont(1026);
        QVERIFY(italic.italic);
        QCOMPARE(italic.height, 14);
        QCOMPARE(italic.faceName.size(), 31);  // cut to the field

        QFont dialog = MakeDialogFont();
        QCOMPARE(dialog.family(), QStringLiteral("Dialog Face"));
        QCOMPARE(CellHeight(dialog), 13);
        QVERIFY(!dialog.italic());
        UseStrings("1=x\n");
        QVERIFY(!MakeDialogFont().family().isEmpty());  // a face even without string 1006
    }

    void uiStringPadding() {
        // In both rows the padding adds one space per character: three for abc, two for the
        // two-character text.
        UseStrings("1=abc\n2=\xE8\xAE\xBE\xE5\xA4\x87\n");
        QCOMPARE(LoadUiString(1), QStringLiteral("abc"));
        QCOMPARE(LoadUiString(1, true), QStringLiteral("abc   "));
        QCOMPARE(LoadUiString(2, true), QStringLiteral("设备  "));
    }

    // Each row expects the captured message box as title, text and a trailing number, in brackets
    // separated by bars.
    void uiStringMissingIsFatal_data() {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("message");
        QTest::newRow("with the bundle's texts")
            << QStringLiteral("missing-string")
            << QStringLiteral(
                   "[Ambrel error|The text 99999 could not be loaded. Please reinstall "
                   "Ambrel.|1]\n");
        QTest::newRow("without a bundle")
            << QStringLiteral("missing-string-no-bundle")
            << QStringLiteral("[Error|Load String (144) Failed!|1]\n");
        QTest::newRow("picture") << QStringLiteral("missing-picture")
                                 << QStringLiteral("[|Image Resource Error:99999|2]\n");
        QTest::newRow("uncached picture")
            << QStringLiteral("missing-picture-uncached")
            << QStringLiteral(
                   "[|The picture 99999 could not be loaded. Please reinstall "
                   "Ambrel.|0]\n");
    }
    void uiStringMissingIsFatal() {
        QFETCH(QString, scenario);
        QFETCH(QString, message);
        // The scenario runs in a child process because it must end that process with exit code 1.
        test::ChildResult child = test::RunChild(scenario);
        QCOMPARE(child.exitCode, 1);
        QCOMPARE(child.messages, message);
    }

    // Only %d takes the id and %s is left as it is. A text without %d gets a space and the id at
    // its end.
    void formatWithIdIsNoPrintf() {
        QCOMPARE(FormatWithId(QStringLiteral("Picture %d of %s"), 5),
                 QStringLiteral("Picture 5 of %s"));
        QCOMPARE(FormatWithId(QStringLiteral("No number"), 5), QStringLiteral("No number 5"));
    }

    void imageCacheDecodesOnce() {
        QVERIFY(LoadResourceBundle(test::BundleDirectory() + "/1033.rcc", 1033));
        CreateImageCache();
        int decoded = ImageCacheDecodeCount();
        // The default type shares its entry with "PNG", so the second call returns the same object
        // with no new decode.
        const QImage& first = LoadPngResource(130);
        const QImage& again = LoadPngResource(130, QStringLiteral("PNG"));
        QCOMPARE(&first, &again);
        QCOMPARE(ImageCacheDecodeCount(), decoded + 1);
        QCOMPARE(first.size(), QSize(322, 193));

        // Another type or another language is another entry.
        LoadPngResource(128, QStringLiteral("ICON"));
        QCOMPARE(ImageCacheDecodeCount(), decoded + 2);
        // Loading the 2052 bundle changes the language, so id 130 is decoded again into a separate
        // entry.
        QVERIFY(LoadResourceBundle(test::BundleDirectory() + "/2052.rcc", 2052));
        const QImage& chinese = LoadPngResource(130);
        QVERIFY(&chinese != &first);
        QCOMPARE(ImageCacheDecodeCount(), decoded + 3);

        // The uncached loader hands out a picture of the caller's own.
        std::unique_ptr<QImage> owned = LoadImageResource(130);
        QVERIFY(owned && owned.get() != &chinese);
        QCOMPARE(ImageCacheDecodeCount(), decoded + 3);

        // Releasing the cache also unloads the resource bundle.
        ReleaseImageCache();
        QVERIFY(!ImageCacheExists());
        QVERIFY(!ResourceBundleLoaded());
        ReleaseImageCache();  // nothing left to do
        QVERIFY(!ImageCacheExists());
    }
};

}  // namespace ambrel

// The runner gets a parentless object that it must delete.
QObject* MakeControlsTest() {
    return new ambrel::ControlsTest;
}

#include "ControlsTest.moc"
