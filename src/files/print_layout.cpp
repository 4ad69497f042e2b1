#include "files/print_layout.h"

namespace chisq {

namespace {

bool isLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Where the last character before end starts; a surrogate pair is one character.
size_t previousCharStart(std::u16string_view text, size_t end) {
    size_t start = end - 1;
    if (start > 0 && isLowSurrogate(text[start])) {
        --start;
    }
    return start;
}

size_t firstCharLength(std::u16string_view text) {
    return text.size() > 1 && isLowSurrogate(text[1]) ? 2 : 1;
}

} // namespace

PrintLayout::PrintLayout(PrintSurface& surface) : surface_(surface) {}

size_t PrintLayout::fittingLength(std::u16string_view piece, TextExtent& extent) const {
    const int64_t room = int64_t{surface_.pageWidth()} - x_;
    size_t length = piece.size();
    extent = surface_.measure(piece);
    while (length > 0 && extent.width > room) {
        length = previousCharStart(piece, length);
        extent = surface_.measure(piece.substr(0, length));
    }
    if (length == 0 && x_ == 0) {
        // Not even one character fits on an empty line: it is drawn all the same (and clipped),
        // since cutting it again on every new line would never end.
        length = firstCharLength(piece);
        extent = surface_.measure(piece.substr(0, length));
    }
    return length;
}

void PrintLayout::place(std::u16string_view piece) {
    while (!piece.empty()) {
        TextExtent extent;
        const size_t length = fittingLength(piece, extent);
        if (h_ < extent.height) {
            h_ = extent.height + 2;
        }
        if (length > 0) {
            surface_.drawText(x_, y_, piece.substr(0, length));
        }
        piece.remove_prefix(length);
        if (piece.empty()) {
            x_ += extent.width;
        } else {
            newLine();
        }
    }
}

void PrintLayout::newLine() {
    x_ = 0;
    y_ += h_ == 0 ? surface_.charHeight() : h_;
    if (int64_t{y_} > int64_t{surface_.pageHeight()} - 2 * int64_t{h_}) {
        surface_.newPage();
        y_ = 0;
    }
    h_ = 0;
}

} // namespace chisq
