#pragma once

#include "files/print_surface.h"

#include <cstdint>
#include <string_view>

namespace chisq {

// Places text on a job's pages line under line, as the printer channel receives it: a piece too
// wide for the rest of the line is cut one character at a time and continues on the next line;
// a line with text is its text height + 2 high, an empty line the font's character height; a
// new page begins when a line end leaves the position below the page height less twice the line
// height.
class PrintLayout {
  public:
    explicit PrintLayout(PrintSurface& surface);

    void place(std::u16string_view piece);
    void newLine();

    int32_t x() const { return x_; }
    int32_t y() const { return y_; }
    int32_t lineHeight() const { return h_; }

  private:
    // How many UTF-16 units of piece's start fit into the rest of the line, and their extent.
    size_t fittingLength(std::u16string_view piece, TextExtent& extent) const;

    PrintSurface& surface_;
    int32_t x_ = 0;
    int32_t y_ = 0;
    int32_t h_ = 0; // height of the line in progress; 0 while nothing is drawn on it
};

} // namespace chisq
