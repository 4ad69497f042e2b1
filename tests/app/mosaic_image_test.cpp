// The mosaic plot as a file: the SVG read back has one rectangle per tile filled with its cell's
// colour of the residual scale (and the legend's swatches), the PNG reads back as an image of the
// page's size showing the tiles' colours, the PDF is one page of that size carrying the labels;
// a name of another kind and a file that cannot be written are refused with the program's errors.

#include "app/mosaic_image.h"
#include "app/residual_colours.h"
#include "support/window/pdf_reading.h"
#include "support/window/window_test.h"
#include "textio/io_errors.h"

#include <QImage>
#include <QMap>
#include <QTest>
#include <QXmlStreamReader>
#include <filesystem>

Q_DECLARE_METATYPE(chisq::CountTable)

namespace {

// A 3 x 3 table whose diagonal lies far above independence and the rest far below, and the
// worked example, which lies within the unshaded band; labelled as the grid labels them.
chisq::MosaicPicture pictureOf(const chisq::CountTable& table) {
    const chisq::CellStatistics cells(table);
    return chisq::mosaicPicture(
        cells, [](int32_t r) { return QStringLiteral("行カテゴリー %1").arg(r); },
        [](int32_t c) { return QStringLiteral("列カテゴリー %1").arg(c); });
}

const chisq::CountTable dependentTable{3, 3, {90, 2, 1, 3, 80, 2, 1, 4, 70}};
const chisq::CountTable workedCounts{chisq::test::workedRowCount, chisq::test::workedColCount,
                                     chisq::test::workedCounts};

constexpr chisq::ResidualShade everyShade[] = {
    chisq::ResidualShade::None, chisq::ResidualShade::Above, chisq::ResidualShade::StronglyAbove,
    chisq::ResidualShade::Below, chisq::ResidualShade::StronglyBelow};

QColor colourOf(chisq::ResidualShade shade) {
    return chisq::residualColour(shade, Qt::white);
}

// How many rectangles the SVG fills with each colour, by the fill its group gives them, and its
// text, run after run (a label may be drawn in several runs, one for each font it takes).
QMap<QString, int> rectanglesByFill(const QByteArray& svg, QString* text) {
    QMap<QString, int> counts;
    QXmlStreamReader reader(svg);
    QStringList fills{QStringLiteral("none")};
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const QStringView fill = reader.attributes().value(QStringLiteral("fill"));
            fills << (fill.isEmpty() ? fills.back() : fill.toString());
            if (reader.name() == QStringLiteral("rect")) {
                ++counts[fills.back().toLower()];
            } else if (reader.name() == QStringLiteral("text")) {
                *text += reader.readElementText();
                fills.removeLast();
            }
        } else if (reader.isEndElement()) {
            fills.removeLast();
        }
    }
    return reader.hasError() ? QMap<QString, int>{} : counts;
}

// How many of the image's pixels have the colour.
int pixelsOf(const QImage& image, const QColor& colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += image.pixelColor(x, y) == colour ? 1 : 0;
        }
    }
    return count;
}

} // namespace

class MosaicImageTest : public QObject {
    Q_OBJECT

  private slots:
    // Every tile is one rectangle in its shade's colour; each colour also fills one legend
    // swatch, and white the page behind them.
    void svgTilesInTheirColours_data() {
        QTest::addColumn<chisq::CountTable>("table");
        QTest::newRow("dependent 3 x 3") << dependentTable;
        QTest::newRow("worked example") << workedCounts;
    }

    void svgTilesInTheirColours() {
        QFETCH(chisq::CountTable, table);
        const chisq::MosaicPicture picture = pictureOf(table);
        const QByteArray svg = chisq::mosaicImage(picture, chisq::ImageFormat::Svg);
        QString text;
        const QMap<QString, int> rectangles = rectanglesByFill(svg, &text);
        QVERIFY(!rectangles.isEmpty());
        QMap<QString, int> expected;
        for (const chisq::ResidualShade shade : everyShade) {
            expected[colourOf(shade).name()] += 1;
        }
        expected[QColor(Qt::white).name()] += 1;
        for (const chisq::MosaicTile& tile : picture.layout.tiles) {
            expected[colourOf(tile.shade).name()] += 1;
        }
        QCOMPARE(rectangles, expected);
        // Row 3 of the dependent table is too low in the first column for its label.
        for (const QString& label : picture.colLabels + picture.rowLabels.mid(0, 2)) {
            QVERIFY2(text.contains(label), qPrintable(label));
        }
    }

    void pngShowsTheTilesColours() {
        const QImage image = QImage::fromData(
            chisq::mosaicImage(pictureOf(dependentTable), chisq::ImageFormat::Png), "PNG");
        QCOMPARE(image.size(), chisq::imageSize);
        // A legend swatch is a line's height square: the tiles' colours cover far more.
        const int swatch = 20 * 20;
        QVERIFY(pixelsOf(image, colourOf(chisq::ResidualShade::StronglyAbove)) > 10 * swatch);
        QVERIFY(pixelsOf(image, colourOf(chisq::ResidualShade::StronglyBelow)) > swatch);
        QVERIFY(pixelsOf(image, colourOf(chisq::ResidualShade::Above)) < swatch);
    }

    void pdfIsOnePageWithTheLabels() {
        ScratchDir dir;
        const QString path = pathIn(dir, "plot.pdf");
        chisq::saveMosaicImage(pictureOf(workedCounts), chisq::FileName(path.toStdU16String()));
        QCOMPARE(chisq::test::pdfPageCount(path), 1);
        QCOMPARE(chisq::test::pdfPageSize(path), QSizeF(chisq::imageSize));
        const QString text = chisq::test::pdfLayoutText(path);
        QVERIFY2(text.contains(QStringLiteral("列カテゴリー 2")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("行カテゴリー 2")), qPrintable(text));
    }

    // The format follows the extension in either case; the bytes saved are the image's.
    void savedByTheExtension() {
        ScratchDir dir;
        const chisq::MosaicPicture picture = pictureOf(dependentTable);
        for (const char* name : {"plot.PNG", "plot.svg"}) {
            const QString path = pathIn(dir, name);
            chisq::saveMosaicImage(picture, chisq::FileName(path.toStdU16String()));
            const chisq::ImageFormat format =
                QString::fromUtf8(name).endsWith(QStringLiteral("PNG")) ? chisq::ImageFormat::Png
                                                                        : chisq::ImageFormat::Svg;
            QCOMPARE(QByteArray::fromStdString(readBytes(dir / name)),
                     chisq::mosaicImage(picture, format));
        }
    }

    // Another extension is refused before any file is touched; a file that cannot be created
    // fails with its I/O error, and an existing file keeps its bytes.
    void refusedNamesLeaveFilesAlone() {
        ScratchDir dir;
        chisq::test::writeBytes(dir / "plot.txt", "kept");
        const chisq::MosaicPicture picture = pictureOf(workedCounts);
        QVERIFY_THROWS_EXCEPTION(
            chisq::EImageFormat,
            chisq::saveMosaicImage(picture,
                                   chisq::FileName(pathIn(dir, "plot.txt").toStdU16String())));
        QCOMPARE(readBytes(dir / "plot.txt"), std::string("kept"));
        try {
            chisq::saveMosaicImage(
                picture, chisq::FileName(pathIn(dir, "missing/plot.png").toStdU16String()));
            QFAIL("saved into a missing folder");
        } catch (const chisq::EInOutError& error) {
            QCOMPARE(error.code(), 3);
        }
        QVERIFY(!std::filesystem::exists(dir / "missing"));
    }
};

CHISQ_WINDOW_TEST(mosaic_image_test, MosaicImageTest)
#include "mosaic_image_test.moc"
