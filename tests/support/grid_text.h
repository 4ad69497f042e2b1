#pragma once

#include "table/grid.h"

#include <ostream>
#include <string>
#include <vector>

namespace chisq::test {

using Rows = std::vector<std::vector<std::u16string>>;

// A grid with one data row per entry of rows and one data column per text in them, labelled as
// the commands label it, every column labelWidth wide.
Grid gridWithRows(const Rows& rows, int32_t labelWidth = Grid::defaultColWidth);

// Grids written as text, one string per row, cells separated by '|', in UTF-8. "R<n>" and "C<n>"
// stand for the row and column category labels of n both ways, so that a table of cases shows
// the data rather than the label texts; any other cell is its text as it is.
Grid gridFromLines(const std::vector<std::string>& lines);
std::vector<std::string> gridLines(const Grid& grid);

// The label column (row) becomes an ordinary one, as after a load of a table with no data
// column (row); the texts stay.
void unfixLabelColumn(Grid& grid);
void unfixLabelRow(Grid& grid);

std::string utf8(std::u16string_view text);
std::u16string utf16(std::string_view text);

} // namespace chisq::test

namespace chisq {
// Lets test failures show a position as (col, row).
void PrintTo(const CellPos& pos, std::ostream* out);
} // namespace chisq
