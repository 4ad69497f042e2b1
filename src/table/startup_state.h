#pragma once

#include <cstdint>

namespace chisq {

class Grid;

// The grid's part of the window's creation: 2 x 2, columns 0 and 1 labelWidth wide, the two
// first labels, current cell (1, 1). The font and the editor are the window's business.
void applyStartupState(Grid& grid, int32_t labelWidth);

} // namespace chisq
