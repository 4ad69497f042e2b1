#pragma once

#include <cstdint>
#include <string_view>

namespace chisq {

struct TextExtent {
    int32_t width = 0;
    int32_t height = 0;
};

// The page of a print job as the printer channel sees it: device units of the printer, origin at
// the top-left corner of the printable area, which is the whole page the channel may use.
class PrintSurface {
  public:
    virtual ~PrintSurface() = default;

    virtual void setFont(std::u16string_view name, int32_t points) = 0;
    virtual TextExtent measure(std::u16string_view text) const = 0; // in the current font
    virtual int32_t charHeight() const = 0; // the current font's full character cell height
    virtual int32_t pageWidth() const = 0;
    virtual int32_t pageHeight() const = 0;

    virtual void drawText(int32_t x, int32_t y, std::u16string_view text) = 0; // (x, y): top-left
    virtual void newPage() = 0;
};

} // namespace chisq
