#pragma once

// The number of pages a listing of one-line rows takes, worked out from the placing rule: two
// empty lines, "Data =", then per row an empty line and a text line. A line end moves down by
// the line's height (an empty line: the character height) and starts a new page when the
// position is then below the page height less twice that line's height (0 for an empty line).

namespace chisq::test {

inline int expectedListingPages(int rows, int textHeight, int charHeight, int pageHeight) {
    int pages = 1;
    long long y = 0;
    const auto endLine = [&](int lineHeight) {
        y += lineHeight == 0 ? charHeight : lineHeight;
        if (y > pageHeight - 2LL * lineHeight) {
            ++pages;
            y = 0;
        }
    };
    endLine(0);
    endLine(0);
    endLine(textHeight + 2);
    for (int r = 0; r < rows; ++r) {
        endLine(0);
        endLine(textHeight + 2);
    }
    return pages;
}

} // namespace chisq::test
