#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace chisq {

class Grid;
class ProgressMeter;

// The labels of the fixed column and row, which the load, the startup and every row and column
// command write.
std::u16string rowLabel(int32_t n);    // "行カテゴリー n"
std::u16string columnLabel(int32_t n); // "列カテゴリー n"

// What the row and column commands give every data cell they create; not a count.
inline constexpr std::u16string_view blankCell = u" ";

// The grid's part of the window's creation: 2 x 2, columns 0 and 1 labelWidth wide, the two
// first labels, current cell (1, 1). The font and the editor are the window's business.
void applyStartupState(Grid& grid, int32_t labelWidth);

// The four row and column commands. Each reads the current cell once, moves texts so that the
// data keep their order, and writes the labels of its axis from the positions.
void addRow(Grid& grid);
void addColumn(Grid& grid, int32_t labelWidth);
void deleteRow(Grid& grid);
void deleteColumn(Grid& grid);

// The end of the add commands: count more rows (columns) after the last, each with its label
// (every column label is written again, as the add column command does), blank data cells and,
// for columns, the label column width. Too many columns, or rows beyond the largest count, raise
// EInvalidGridOperation before anything changes. Each cell written counts one unit on meter, so
// that a command growing the grid by millions of cells reports as it goes.
void appendRows(Grid& grid, int32_t count, ProgressMeter* meter = nullptr);
void appendColumns(Grid& grid, int32_t count, int32_t labelWidth, ProgressMeter* meter = nullptr);

} // namespace chisq
