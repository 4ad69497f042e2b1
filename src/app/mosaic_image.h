#pragma once

#include "app/mosaic_plot.h"
#include "textio/errors.h"
#include "textio/file_name.h"

#include <QByteArray>

namespace chisq {

// The kinds of file a plot is saved as, chosen by the name's extension.
enum class ImageFormat { Png, Svg, Pdf };

// A name whose extension is none of .png, .svg and .pdf.
class EImageFormat : public Exception {
  public:
    EImageFormat();
};

// The format that `name` asks for by its extension, in either case; EImageFormat for any other.
ImageFormat imageFormatOf(const FileName& name);

// The plot as a file of the format holds it, drawn on a page of imageSize.
inline constexpr QSize imageSize(800, 600);
QByteArray mosaicImage(const MosaicPicture& picture, ImageFormat format);

// Saves the plot in the format its name asks for. The image is formed whole before the file is
// touched; it then replaces the file only once written completely (an existing file keeps its
// bytes on any failure, EInOutError with the code).
void saveMosaicImage(const MosaicPicture& picture, const FileName& name);

} // namespace chisq
