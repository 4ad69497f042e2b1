#pragma once

#include "files/table_dimensions.h"
#include "table/progress.h"
#include "textio/code_page.h"
#include "textio/errors.h"
#include "textio/file_name.h"

#include <cstdint>
#include <string>

namespace chisq {

class Grid;

// A cell whose text, between its trimmed ends, holds a character that ends or breaks a cell
// line when the file is read back (LF, CR, Ctrl-Z): such a save is refused, since the file
// would load as a different table. The message names the cell as Cells[column,row].
class ECellNotSavable : public Exception {
  public:
    ECellNotSavable(int32_t col, int32_t row);
};

// Writes the grid's data cells, trimmed, column by column after the two counts. The target is
// replaced only when the file is complete, so a cancel through progress or a cell that cannot be
// saved (ECellNotSavable) leaves it as it was.
void saveTable(const Grid& grid, const FileName& name,
               const CodePage& codePage = CodePage::system(), ProgressReporter* progress = nullptr);

// Reads and checks the whole file first; the grid changes only when that succeeded, and then
// takes the counts, the label column width for every column, the texts and the labels.
// A file declaring more than Grid::maxColCount columns raises EInvalidGridOperation, one declaring
// more than maxTableCells cells (a count below 1 counting as 1) ETableTooLarge. Progress hears of
// the reading only, so a cancel always comes before the grid changes.
void loadTable(Grid& grid, const FileName& name, int32_t labelWidth,
               const CodePage& codePage = CodePage::system(), ProgressReporter* progress = nullptr);

} // namespace chisq
