/*
 * Turns a mosaic picture into the bytes of a PNG, SVG or PDF file and saves them. Each format
 * helper paints the whole picture once through paintWhole onto its own device at imageSize and
 * collects the output in a buffer in memory. mosaicImage picks the helper, and saveMosaicImage
 * takes the format from the file name, builds the bytes, then writes them through a write target
 * that replaces the file only when complete.
 */
#include "app/mosaic_image.h"

#include "textio/file_writing.h"
#include "textio/io_errors.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>

namespace chisq {

namespace {

const QString imageTitle = QStringLiteral("モザイク図");

// The painter lives only for this call, so painting on the device has ended by the time the caller
// reads its output.
void paintWhole(QPaintDevice& device, const MosaicPicture& picture) {
    QPainter painter(&device);
    painter.setRenderHint(QPainter::Antialiasing);
    paintMosaic(painter, QRectF(QPointF(0, 0), QSizeF(imageSize)), picture);
}

QByteArray pngImage(const MosaicPicture& picture) {
    // The image starts uninitialised; paintMosaic fills its whole area with the background before
    // drawing, so no stray pixels remain.
    QImage image(imageSize, QImage::Format_RGB32);
    paintWhole(image, picture);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray svgImage(const MosaicPicture& picture) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(imageSize);
    svg.setViewBox(QRect(QPoint(0, 0), imageSize));
    svg.setTitle(imageTitle);
    paintWhole(svg, picture);
    return bytes;
}

// A page exactly the picture's size, a unit of it one point.
QByteArray pdfImage(const MosaicPicture& picture) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&buffer);
        pdf.setResolution(72);
        pdf.setPageSize(QPageSize(QSizeF(imageSize), QPageSize::Point));
        pdf.setPageMargins(QMarginsF());
        pdf.setTitle(imageTitle);
        paintWhole(pdf, picture);
    }
    return bytes;
}

void check(int32_t code, const FileName& name) {
    if (code != 0) {
        throw EInOutError(code, name.text());
    }
}

} // namespace

EImageFormat::EImageFormat()
    : Exception(u"画像の形式は名前の拡張子（.png、.svg、.pdf）で選んでください.") {}

ImageFormat imageFormatOf(const FileName& name) {
    const QString text = QString::fromStdU16String(name.text());
    if (text.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)) {
        return ImageFormat::Png;
    }
    if (text.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
        return ImageFormat::Svg;
    }
    if (text.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) {
        return ImageFormat::Pdf;
    }
    throw EImageFormat();
}

QByteArray mosaicImage(const MosaicPicture& picture, ImageFormat format) {
    switch (format) {
    case ImageFormat::Png:
        return pngImage(picture);
    case ImageFormat::Svg:
        return svgImage(picture);
    case ImageFormat::Pdf:
        // Pdf, like any value outside the enum, leaves the switch and comes out as a PDF.
        break;
    }
    return pdfImage(picture);
}

void saveMosaicImage(const MosaicPicture& picture, const FileName& name) {
    const QByteArray bytes = mosaicImage(picture, imageFormatOf(name));
    WriteTarget target;
    check(openWriteTarget(name.bytes(), WriteMode::ReplaceWhenComplete, target), name);
    int32_t code = writeToTarget(target, bytes.constData(), size_t(bytes.size()));
    // Finishing is tried only after a complete write; any nonzero code, from writing or finishing,
    // abandons the target and is the one thrown.
    if (code == 0) {
        code = finishWriteTarget(target);
    }
    if (code != 0) {
        abandonWriteTarget(target);
    }
    check(code, name);
}

} // namespace chisq
