#pragma once

#include "table/count_rule.h"
#include "table/progress.h"
#include "textio/code_page.h"
#include "textio/errors.h"
#include "textio/file_name.h"

#include <cstdint>
#include <optional>
#include <string>

namespace chisq {

class Grid;

// The most data cells a table file may declare; a larger one is refused before the grid changes.
inline constexpr int64_t maxTableCells = 10'000'000;

// A table file that declares more cells than the program holds; the message names the limit.
class ETableTooLarge : public Exception {
  public:
    ETableTooLarge();
};

// A cell whose text, between its trimmed ends, holds a character that ends or breaks a cell
// line when the file is read back (LF, CR, Ctrl-Z): such a save is refused, since the file
// would load as a different table. The message names the cell as Cells[column,row].
class ECellNotSavable : public Exception {
  public:
    ECellNotSavable(int32_t col, int32_t row);
};

// LF, CR and Ctrl-Z: what ends or breaks a cell's line in a table file.
bool breaksCellLine(char16_t ch);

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

// The counts of a table file, read straight from the file with the count rule, with the outcome
// that loading the file into a grid and then reading the grid's counts would have: the whole
// file is read and checked first, so that a failure of the file (EInOutError, ETableTooLarge,
// EInvalidGridOperation) comes before any cell; then the first cell that is not a count, in row
// order, is returned, and out is of no use. No grid and no cell texts are held, only the counts.
std::optional<BadCell> readTableCounts(const FileName& name, CountTable& out,
                                       const CodePage& codePage = CodePage::system());

} // namespace chisq
