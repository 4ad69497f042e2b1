#include "files/table_file.h"

#include "table/cell_column.h"
#include "table/count_rule.h"
#include "table/grid.h"
#include "table/row_column_editing.h"
#include "textio/io_errors.h"
#include "textio/text_file.h"
#include "textio/utf.h"

#include <algorithm>
#include <string>
#include <vector>

namespace chisq {

namespace {

// The ColCount and RowCount that a table file's two counts give the grid: one more than each
// count, and at least 1.
struct TableDimensions {
    int32_t colCount = 1;
    int32_t rowCount = 1;
};

// A ColCount or RowCount as the grid takes it: a value below 1 is 1. Computed in 64 bits so that
// the largest count in a file cannot wrap round to a small table.
int64_t gridCount(int32_t dataLines) {
    return std::max<int64_t>(int64_t(dataLines) + 1, 1);
}

int32_t readCount(TextFile& file) {
    const int32_t count = file.readInteger();
    file.skipLine();
    ioCheck();
    return count;
}

// Reads the two counts from a file just opened, each followed by a skip to the next line and a
// check. More than Grid::maxColCount columns raises EInvalidGridOperation, more than
// maxTableCells cells (a count below 1 counting as 1) ETableTooLarge.
TableDimensions readTableDimensions(TextFile& file) {
    const int64_t colCount = gridCount(readCount(file));
    if (colCount > Grid::maxColCount) {
        throw EInvalidGridOperation();
    }
    const int64_t rowCount = gridCount(readCount(file));
    // The label lines count as one data line each, so that a file without data cells still
    // cannot ask for millions of labels.
    if (std::max<int64_t>(colCount - 1, 1) * std::max<int64_t>(rowCount - 1, 1) > maxTableCells) {
        throw ETableTooLarge();
    }
    return {static_cast<int32_t>(colCount), static_cast<int32_t>(rowCount)};
}

// The space and the control characters; a saved cell line has none at either end.
bool isTrimmed(char16_t ch) {
    return ch <= u' ';
}

std::u16string_view trimmedCell(std::u16string_view text) {
    const auto first = std::find_if_not(text.begin(), text.end(), isTrimmed);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), isTrimmed).base();
    return first < last ? std::u16string_view(&*first, size_t(last - first))
                        : std::u16string_view();
}

std::u16string_view savableCell(std::u16string_view text, int32_t col, int32_t row) {
    const std::u16string_view line = trimmedCell(text);
    if (std::any_of(line.begin(), line.end(), breaksCellLine)) {
        throw ECellNotSavable(col, row);
    }
    return line;
}

// A whole table file, read and checked before the grid sees any of it. The texts are kept in
// the grid's own columns, so that the grid takes them over without a copy.
struct StagedTable {
    int32_t colCount = 1;
    int32_t rowCount = 1;
    std::vector<CellColumn> columns; // columns[c - 1] holds column c, its label row left empty
};

void readCells(TextFile& file, StagedTable& table, ProgressReporter* progress) {
    const size_t cols = size_t(table.colCount - 1);
    const size_t rows = size_t(table.rowCount - 1);
    ProgressMeter meter(progress, int64_t(cols * rows));
    table.columns.resize(cols);
    std::u16string line;
    for (CellColumn& column : table.columns) {
        column.reserve(rows + 1);
        column.append(u"");
        for (size_t r = 0; r < rows; ++r) {
            file.readLine(line);
            file.skipLine();
            ioCheck();
            column.append(line);
            meter.advance();
        }
    }
    meter.finish();
}

StagedTable readTableFile(const FileName& name, const CodePage& codePage,
                          ProgressReporter* progress) {
    StagedTable table;
    TextFile file(codePage);
    file.openRead(name);
    ioCheck();
    const TableDimensions dimensions = readTableDimensions(file);
    table.colCount = dimensions.colCount;
    table.rowCount = dimensions.rowCount;
    readCells(file, table, progress);
    file.close();
    ioCheck();
    return table;
}

void applyToGrid(StagedTable&& table, Grid& grid, int32_t labelWidth) {
    GridBulkUpdate update(grid);
    grid.setColCount(table.colCount);
    grid.setRowCount(table.rowCount);
    for (int32_t c = 0; c < table.colCount; ++c) {
        grid.setColWidth(c, labelWidth);
    }
    for (int32_t c = 1; c < table.colCount; ++c) {
        grid.replaceColumn(c, std::move(table.columns[size_t(c - 1)]));
    }
    for (int32_t r = 1; r < table.rowCount; ++r) {
        grid.setCell(0, r, rowLabel(r));
    }
    for (int32_t c = 1; c < table.colCount; ++c) {
        grid.setCell(c, 0, columnLabel(c));
    }
}

} // namespace

ETableTooLarge::ETableTooLarge()
    : Exception(u"表が大きすぎます（データセルは " + decimalText(maxTableCells) + u" 個まで）") {}

ECellNotSavable::ECellNotSavable(int32_t col, int32_t row)
    : Exception(u"Cells[" + decimalText(col) + u"," + decimalText(row) +
                u"] の文字列に改行または Ctrl-Z があり、表を保存できません") {}

// What a cell line read back would lose: a LF ends the line, a CR not followed by LF is dropped
// and Ctrl-Z ends the file's data.
bool breaksCellLine(char16_t ch) {
    return ch == u'\n' || ch == u'\r' || ch == u'\x1a';
}

void saveTable(const Grid& grid, const FileName& name, const CodePage& codePage,
               ProgressReporter* progress) {
    const int32_t cols = grid.colCount() - 1;
    const int32_t rows = grid.rowCount() - 1;
    ProgressMeter meter(progress, int64_t(std::max(cols, 0)) * std::max(rows, 0));
    TextFile file(codePage);
    file.openWrite(name, WriteMode::ReplaceWhenComplete);
    ioCheck();
    for (int32_t count : {cols, rows}) {
        file.writeInteger(count, 0);
        file.endLine();
        ioCheck();
    }
    for (int32_t c = 1; c <= cols; ++c) {
        for (int32_t r = 1; r <= rows; ++r) {
            file.writeText(savableCell(grid.cell(c, r), c, r));
            file.endLine();
            ioCheck();
            meter.advance();
        }
    }
    meter.finish();
    file.close();
    ioCheck();
}

void loadTable(Grid& grid, const FileName& name, int32_t labelWidth, const CodePage& codePage,
               ProgressReporter* progress) {
    applyToGrid(readTableFile(name, codePage, progress), grid, labelWidth);
}

std::optional<BadCell> readTableCounts(const FileName& name, CountTable& out,
                                       const CodePage& codePage) {
    TextFile file(codePage);
    file.openRead(name);
    ioCheck();
    const TableDimensions dimensions = readTableDimensions(file);
    out.rows = dimensions.rowCount - 1;
    out.cols = dimensions.colCount - 1;
    out.counts.assign(out.cellCount(), 0);
    // The file holds the cells column by column, the counts are read row by row: of the cells
    // that are not counts, the one to name is the one in the earliest row, and within it the
    // leftmost, which is the first found in that row.
    std::optional<BadCell> bad;
    std::u16string line;
    for (int32_t c = 1; c <= out.cols; ++c) {
        for (int32_t r = 1; r <= out.rows; ++r) {
            file.readLine(line);
            file.skipLine();
            ioCheck();
            if (bad && r >= bad->row) {
                continue;
            }
            if (const std::optional<int32_t> count = countOf(line)) {
                out.counts[size_t(r - 1) * size_t(out.cols) + size_t(c - 1)] = *count;
            } else {
                bad = BadCell{c, r, line};
            }
        }
    }
    file.close();
    ioCheck();
    return bad;
}

} // namespace chisq
