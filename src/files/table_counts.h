#pragma once

#include "table/count_rule.h"
#include "textio/code_page.h"
#include "textio/file_name.h"

#include <optional>
#include <string>

namespace chisq {

// The counts of a table file, read straight from the file with the count rule, with the outcome
// that loading the file into a grid and then reading the grid's counts would have: the whole
// file is read and checked first, so that a failure of the file (EInOutError, ETableTooLarge,
// EInvalidGridOperation) comes before any cell; then the first cell that is not a count, in row
// order, is returned, and out is of no use. No grid and no cell texts are held, only the counts.
std::optional<BadCell> readTableCounts(const FileName& name, CountTable& out,
                                       const CodePage& codePage = CodePage::system());

} // namespace chisq
