/*
 * Test helpers that turn a list of text lines into a Grid and back, one line per row with cells
 * separated by '|'. On the way in, a cell written as R<n> or C<n> becomes rowLabel(n) or
 * columnLabel(n). On the way out, label text with an unpadded number is shortened back, so
 * gridLines(gridFromLines(lines)) gives the same shorthand. UTF-8/UTF-16 conversion and steps that
 * shrink and regrow the column or row count are provided as well.
 */
#include "grid_text.h"

#include "table/labels.h"
#include "textio/utf.h"

#include <regex>

namespace chisq::test {
namespace {

const std::regex labelShorthand("([RC])([0-9]+)");

// The whole cell must match: "R12" becomes rowLabel(12), while "R", "R1x" or "r1" are only
// converted to UTF-16.
std::u16string expandCell(const std::string& cell) {
    std::smatch match;
    if (!std::regex_match(cell, match, labelShorthand)) {
        return utf16(cell);
    }
    const int32_t n = std::stoi(match[2]);
    return match[1] == "R" ? rowLabel(n) : columnLabel(n);
}

std::string shortenCell(std::u16string_view text) {
    const std::string cell = utf8(text);
    std::smatch match;
    // Only a label whose number reads back the same is shortened, so "行カテゴリー 01" shows in
    // full.
    static const std::regex labelText("(行|列)カテゴリー ([1-9][0-9]*)");
    if (!std::regex_match(cell, match, labelText)) {
        return cell;
    }
    return (match[1] == "行" ? "R" : "C") + match[2].str();
}

// Splits at every bar and keeps empty cells: "|C1" gives "" and "C1", "a||b" gives three cells,
// and "" gives one empty cell.
std::vector<std::string> splitCells(const std::string& line) {
    std::vector<std::string> cells;
    size_t start = 0;
    for (size_t bar = line.find('|'); bar != std::string::npos; bar = line.find('|', start)) {
        cells.push_back(line.substr(start, bar - start));
        start = bar + 1;
    }
    cells.push_back(line.substr(start));
    return cells;
}

} // namespace

Grid gridFromLines(const std::vector<std::string>& lines) {
    Grid grid;
    // The row count is the number of lines, and the column count is the number of cells in the
    // first line, or 1 when there are no lines.
    grid.setRowCount(int32_t(lines.size()));
    grid.setColCount(lines.empty() ? 1 : int32_t(splitCells(lines[0]).size()));
    for (size_t row = 0; row < lines.size(); ++row) {
        const std::vector<std::string> cells = splitCells(lines[row]);
        for (size_t col = 0; col < cells.size(); ++col) {
            grid.setCell(int32_t(col), int32_t(row), expandCell(cells[col]));
        }
    }
    return grid;
}

std::vector<std::string> gridLines(const Grid& grid) {
    std::vector<std::string> lines;
    for (int32_t row = 0; row < grid.rowCount(); ++row) {
        std::string line;
        for (int32_t col = 0; col < grid.colCount(); ++col) {
            // There is no bar before column 0, so each line has the shape gridFromLines reads.
            line += (col == 0 ? "" : "|") + shortenCell(grid.cell(col, row));
        }
        lines.push_back(line);
    }
    return lines;
}

// Dropping to one column and growing back is the step the edit tests use for a label column that
// is not fixed; the count ends as it was.
void unfixLabelColumn(Grid& grid) {
    const int32_t count = grid.colCount();
    grid.setColCount(1);
    grid.setColCount(count);
}

// Same step for the label row: down to one row and back to the old count.
void unfixLabelRow(Grid& grid) {
    const int32_t count = grid.rowCount();
    grid.setRowCount(1);
    grid.setRowCount(count);
}

std::string utf8(std::u16string_view text) {
    return utf16ToUtf8(text);
}

std::u16string utf16(std::string_view text) {
    return utf8ToUtf16(text);
}

} // namespace chisq::test

namespace chisq {
// Prints a cell position as "(col, row)", for example (1, 2), in gtest failure messages.
void PrintTo(const CellPos& pos, std::ostream* out) {
    *out << '(' << pos.col << ", " << pos.row << ')';
}
} // namespace chisq
