#pragma once

#include "table/progress.h"

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace chisq {

class Grid;

// The whole table, labels included, as a spreadsheet puts a range on the clipboard: the texts
// of each row separated by tabs, every row ended by CR LF. A text holding a tab, a line end or
// a double quote is put in double quotes, its own quotes doubled.
std::u16string spreadsheetText(const Grid& grid);

// A block of texts taken from a spreadsheet's clipboard text, row by row; rows may differ in
// length. Its fields view either the text it was read from, which must outlive it, or texts of
// its own.
struct TextBlock {
    std::vector<std::vector<std::u16string_view>> rows;
    int32_t width = 0; // the longest row's length
    std::deque<std::u16string> unquoted;
};

// Reads what LibreOffice Calc or Excel put on the clipboard: fields separated by tabs, rows by
// CR LF, LF or CR; a field that starts with a double quote runs to the next quote not doubled,
// tabs and line ends included, and whatever follows that quote up to the field's end is taken
// as it stands. A line end after the last row adds no row. Progress counts the text's
// characters.
TextBlock readSpreadsheetText(std::u16string_view text, ProgressReporter* progress = nullptr);

// What a paste asks of whoever runs it.
class PasteHost {
  public:
    virtual ~PasteHost() = default;
    // Before cells that hold a text other than spaces are overwritten; false ends the paste.
    virtual bool confirmOverwrite(int64_t cells) = 0;
};

// Places the block with its first field at the current cell, each field stored as it stands,
// as typed text is. The grid first grows to hold it: rows and columns are added at the end as
// the add commands add them. Before anything changes, a field holding a line end or Ctrl-Z is
// refused with ECellNotSavable naming the cell it would go to (the save would refuse it), a
// block beyond the grid's limits with EInvalidGridOperation, and the host is asked before
// texts are overwritten. The corner cell (0, 0) is never written. Progress hears two
// operations: the check of every field, which ends before the host is asked, and the writing,
// the cells the grid gains included. A cancel through progress leaves the grid as it was.
void pasteBlock(Grid& grid, const TextBlock& block, int32_t labelWidth, PasteHost& host,
                ProgressReporter* progress = nullptr);

} // namespace chisq
