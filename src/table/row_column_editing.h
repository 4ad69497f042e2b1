#pragma once

#include <cstdint>

namespace chisq {

class Grid;

// The four row and column commands. Each reads the current cell once, moves texts so that the
// data keep their order, and writes the labels of its axis from the positions.
void addRow(Grid& grid);
void addColumn(Grid& grid, int32_t labelWidth);
void deleteRow(Grid& grid);
void deleteColumn(Grid& grid);

} // namespace chisq
