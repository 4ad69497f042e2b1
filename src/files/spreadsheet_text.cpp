#include "files/spreadsheet_text.h"

#include "files/table_file.h"
#include "table/grid.h"
#include "table/row_column_editing.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

namespace chisq {

namespace {

bool endsField(char16_t ch) {
    return ch == u'\t' || ch == u'\r' || ch == u'\n';
}

void appendField(std::u16string& text, std::u16string_view field) {
    const bool quoted = std::any_of(field.begin(), field.end(),
                                    [](char16_t ch) { return endsField(ch) || ch == u'"'; });
    if (!quoted) {
        text += field;
        return;
    }
    text += u'"';
    for (const char16_t ch : field) {
        if (ch == u'"') {
            text += u'"';
        }
        text += ch;
    }
    text += u'"';
}

// The field starting at `at`, which starts with a double quote: its text without the quotes,
// then what follows the closing quote up to the field's end. Nothing when no quote closes it;
// it is then an ordinary field.
std::optional<std::u16string> quotedField(std::u16string_view text, size_t& at) {
    std::u16string value;
    size_t i = at + 1;
    for (;; ++i) {
        if (i == text.size()) {
            return std::nullopt;
        }
        if (text[i] == u'"') {
            if (i + 1 == text.size() || text[i + 1] != u'"') {
                break;
            }
            ++i;
        }
        value += text[i];
    }
    const size_t rest = i + 1;
    const size_t end = std::find_if(text.begin() + rest, text.end(), endsField) - text.begin();
    value += text.substr(rest, end - rest);
    at = end;
    return value;
}

// A cell whose text has a character other than the space holds something a paste would lose.
bool holdsText(std::u16string_view text) {
    return text.find_first_not_of(u' ') != std::u16string_view::npos;
}

// The cells that growing the grid to cols x rows writes, as the add commands grow it: every
// column label again and the new columns' blank cells, then each new row's label and blanks.
int64_t growthWrites(int32_t oldCols, int32_t oldRows, int64_t cols, int64_t rows) {
    int64_t writes = 0;
    if (cols > oldCols) {
        writes += (cols - 1) + (cols - oldCols) * (oldRows - 1);
    }
    if (rows > oldRows) {
        writes += (rows - oldRows) * std::max(cols, int64_t(oldCols));
    }
    return writes;
}

int64_t fieldCount(const TextBlock& block) {
    int64_t fields = 0;
    for (const auto& row : block.rows) {
        fields += int64_t(row.size());
    }
    return fields;
}

// Before anything changes: refuses the first field, row by row, that no cell can hold, and counts
// the texts at the current cell and beyond that the block would overwrite. Reports each field.
int64_t checkBlock(const Grid& grid, const TextBlock& block, int64_t fields,
                   ProgressReporter* progress) {
    const CellPos at = grid.current();
    const int32_t oldCols = grid.colCount();
    const int32_t oldRows = grid.rowCount();
    ProgressMeter meter(progress, fields);
    int64_t overwritten = 0;
    for (size_t r = 0; r < block.rows.size(); ++r) {
        for (size_t c = 0; c < block.rows[r].size(); ++c) {
            const std::u16string_view field = block.rows[r][c];
            const CellPos pos{at.col + int32_t(c), at.row + int32_t(r)};
            if (std::any_of(field.begin(), field.end(), breaksCellLine)) {
                throw ECellNotSavable(pos.col, pos.row);
            }
            overwritten +=
                pos.col < oldCols && pos.row < oldRows && holdsText(grid.cell(pos.col, pos.row));
            meter.advance();
        }
    }
    meter.finish();
    return overwritten;
}

} // namespace

std::u16string spreadsheetText(const Grid& grid) {
    std::u16string text;
    for (int32_t row = 0; row < grid.rowCount(); ++row) {
        for (int32_t col = 0; col < grid.colCount(); ++col) {
            if (col > 0) {
                text += u'\t';
            }
            appendField(text, grid.cell(col, row));
        }
        text += u"\r\n";
    }
    return text;
}

TextBlock readSpreadsheetText(std::u16string_view text, ProgressReporter* progress) {
    TextBlock block;
    ProgressMeter meter(progress, int64_t(text.size()));
    std::vector<std::u16string_view> row;
    size_t at = 0;
    size_t counted = 0; // the characters the meter has heard of
    while (at < text.size()) {
        meter.advance(int64_t(at - counted));
        counted = at;
        std::optional<std::u16string> quoted;
        if (text[at] == u'"') {
            quoted = quotedField(text, at);
        }
        if (quoted) {
            block.unquoted.push_back(std::move(*quoted));
            row.push_back(block.unquoted.back());
        } else {
            const size_t end =
                std::find_if(text.begin() + at, text.end(), endsField) - text.begin();
            row.push_back(text.substr(at, end - at));
            at = end;
        }
        if (at < text.size() && text[at] == u'\t') {
            ++at;
            // A tab at the very end leaves one empty field after it.
            if (at == text.size()) {
                row.emplace_back();
            }
            continue;
        }
        // A line end, or the end of the text, ends the row.
        if (at < text.size()) {
            at += text.substr(at, 2) == u"\r\n" ? 2 : 1;
        }
        block.width = std::max(block.width, int32_t(row.size()));
        block.rows.push_back(std::move(row));
        row.clear();
    }
    if (!row.empty()) {
        block.width = std::max(block.width, int32_t(row.size()));
        block.rows.push_back(std::move(row));
    }
    meter.advance(int64_t(at - counted));
    meter.finish();
    return block;
}

void pasteBlock(Grid& grid, const TextBlock& block, int32_t labelWidth, PasteHost& host,
                ProgressReporter* progress) {
    const CellPos at = grid.current();
    const int64_t cols = int64_t(at.col) + block.width;
    const int64_t rows = int64_t(at.row) + int64_t(block.rows.size());
    if (cols > Grid::maxColCount || rows > std::numeric_limits<int32_t>::max()) {
        throw EInvalidGridOperation();
    }
    const int64_t fields = fieldCount(block);
    const int64_t overwritten = checkBlock(grid, block, fields, progress);
    if (fields == 0 || (overwritten > 0 && !host.confirmOverwrite(overwritten))) {
        return;
    }
    const int32_t oldCols = grid.colCount();
    const int32_t oldRows = grid.rowCount();
    const auto inside = [&](CellPos pos) { return pos.col < oldCols && pos.row < oldRows; };
    GridBulkUpdate bulk(grid);
    // The texts the paste replaced, so that a cancel can put them back.
    std::vector<std::pair<CellPos, std::u16string>> replaced;
    try {
        ProgressMeter meter(progress, growthWrites(oldCols, oldRows, cols, rows) + fields);
        if (cols > oldCols) {
            appendColumns(grid, int32_t(cols - oldCols), labelWidth, &meter);
        }
        if (rows > oldRows) {
            appendRows(grid, int32_t(rows - oldRows), &meter);
        }
        for (size_t r = 0; r < block.rows.size(); ++r) {
            for (size_t c = 0; c < block.rows[r].size(); ++c) {
                const CellPos pos{at.col + int32_t(c), at.row + int32_t(r)};
                if (pos != CellPos{0, 0}) {
                    if (inside(pos)) {
                        replaced.emplace_back(pos, grid.cell(pos.col, pos.row).view());
                    }
                    grid.setCell(pos.col, pos.row, block.rows[r][c]);
                }
                meter.advance();
            }
        }
        meter.finish();
    } catch (const ECancelled&) {
        for (auto cell = replaced.rbegin(); cell != replaced.rend(); ++cell) {
            grid.setCell(cell->first.col, cell->first.row, cell->second);
        }
        grid.setRowCount(oldRows);
        grid.setColCount(oldCols);
        throw;
    }
}

} // namespace chisq
