#pragma once

#include "files/table_dimensions.h"
#include "table/progress.h"
#include "textio/code_page.h"

#include <cstdint>
#include <string>

namespace chisq {

class Grid;

// Writes the grid's data cells, trimmed, column by column after the two counts. The target is
// replaced only when the file is complete, so a cancel through progress leaves it as it was.
void saveTable(const Grid& grid, const std::u16string& name,
               const CodePage& codePage = CodePage::system(), ProgressReporter* progress = nullptr);

// Reads and checks the whole file first; the grid changes only when that succeeded, and then
// takes the counts, the label column width for every column, the texts and the labels.
// A file declaring more than Grid::maxColCount columns raises EInvalidGridOperation, one declaring
// more than maxTableCells cells (a count below 1 counting as 1) ETableTooLarge. Progress hears of
// the reading only, so a cancel always comes before the grid changes.
void loadTable(Grid& grid, const std::u16string& name, int32_t labelWidth,
               const CodePage& codePage = CodePage::system(), ProgressReporter* progress = nullptr);

} // namespace chisq
