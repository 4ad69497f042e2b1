/*
 * Builds grids from compact text for tests and renders them back for comparison. gridFromLines
 * splits each line on '|', turns "R<n>"/"C<n>" into category labels and passes the rows to
 * gridOfCells. gridWithRows adds the corner cell, column labels and row labels around bare data,
 * then uses the same builder. gridLines reverses the notation, shortening label texts back to
 * "R<n>"/"C<n>".
 */
#include "support/grid_text.h"

#include "table/row_column_editing.h"
#include "textio/utf.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace chisq::test {
namespace {

const std::string rowWord = "行カテゴリー ";
const std::string columnWord = "列カテゴリー ";

bool isNumber(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// "R" alone or "Rx" has no number, so it stays literal text. "R007" expands to rowLabel(7), which
// shortens back as "R7". A number too large for int makes std::stoi throw std::out_of_range.
std::u16string expandCell(const std::string& cell) {
    // min(1, size) keeps substr in range for an empty cell; cell[0] of an empty string is then
    // '\0', which is not 'R' or 'C'.
    const std::string_view number = std::string_view(cell).substr(std::min<size_t>(1, cell.size()));
    if ((cell[0] != 'R' && cell[0] != 'C') || !isNumber(number)) {
        return utf16(cell);
    }
    const int32_t n = std::stoi(std::string(number));
    return cell[0] == 'R' ? rowLabel(n) : columnLabel(n);
}

// Only a label whose number reads back the same is shortened, so "行カテゴリー 01" shows in full.
std::string shortenCell(std::u16string_view text) {
    const std::string cell = utf8(text);
    for (const auto& [word, letter] : {std::pair{rowWord, 'R'}, std::pair{columnWord, 'C'}}) {
        if (!cell.starts_with(word)) {
            continue;
        }
        const std::string_view number = std::string_view(cell).substr(word.size());
        if (isNumber(number) && number[0] != '0') {
            return letter + std::string(number);
        }
    }
    return cell;
}

// Every bar starts a new cell, so "a||b" gives {"a", "", "b"}, "a|" gives {"a", ""} and an empty
// line gives one empty cell.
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

// The one builder behind both notations: every cell of the grid, labels included, row by row.
Grid gridOfCells(const Rows& cells) {
    Grid grid;
    grid.setRowCount(int32_t(cells.size()));
    // The first row sets the column count. With no rows the grid still gets one column.
    grid.setColCount(cells.empty() ? 1 : int32_t(cells.front().size()));
    for (size_t row = 0; row < cells.size(); ++row) {
        for (size_t col = 0; col < cells[row].size(); ++col) {
            grid.setCell(int32_t(col), int32_t(row), cells[row][col]);
        }
    }
    return grid;
}

} // namespace

// Example: rows {{u"a", u"b"}} gives the lines "|C1|C2" and "R1|a|b".
Grid gridWithRows(const Rows& rows, int32_t labelWidth) {
    const int32_t colCount = rows.empty() ? 0 : int32_t(rows.front().size());
    Rows cells{{u""}};
    for (int32_t c = 1; c <= colCount; ++c) {
        cells[0].push_back(columnLabel(c));
    }
    for (size_t r = 0; r < rows.size(); ++r) {
        cells.push_back({rowLabel(int32_t(r + 1))});
        cells.back().insert(cells.back().end(), rows[r].begin(), rows[r].end());
    }
    Grid grid = gridOfCells(cells);
    // The width loop starts at 0 so the label column gets labelWidth too.
    for (int32_t c = 0; c <= colCount; ++c) {
        grid.setColWidth(c, labelWidth);
    }
    return grid;
}

Grid gridFromLines(const std::vector<std::string>& lines) {
    Rows cells;
    for (const std::string& line : lines) {
        cells.emplace_back();
        for (const std::string& cell : splitCells(line)) {
            cells.back().push_back(expandCell(cell));
        }
    }
    return gridOfCells(cells);
}

std::vector<std::string> gridLines(const Grid& grid) {
    std::vector<std::string> lines;
    for (int32_t row = 0; row < grid.rowCount(); ++row) {
        std::string line;
        for (int32_t col = 0; col < grid.colCount(); ++col) {
            line += (col == 0 ? "" : "|") + shortenCell(grid.cell(col, row));
        }
        lines.push_back(line);
    }
    return lines;
}

void unfixLabelColumn(Grid& grid) {
    // The count is read before the shrink so the same number of columns comes back.
    const int32_t count = grid.colCount();
    grid.setColCount(1);
    grid.setColCount(count);
}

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
void PrintTo(const CellPos& pos, std::ostream* out) {
    *out << '(' << pos.col << ", " << pos.row << ')';
}
} // namespace chisq
