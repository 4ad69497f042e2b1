#pragma once

#include <string>

namespace chisq {

class Grid;

// The whole table, labels included, as an HTML table of the same cells, one row of the grid to a
// table row: what LibreOffice Calc and Excel paste straight into cells, numbers as numbers,
// without asking how to split a text. The texts are escaped, so no text of a cell is read as
// markup. The document names its character set as UTF-8, the form it is offered in.
std::u16string spreadsheetHtml(const Grid& grid);

} // namespace chisq
