#pragma once

#include "table/progress.h"
#include "textio/code_page.h"
#include "textio/file_name.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace chisq {

class Grid;

// The counts of the data cells, row by row.
struct CountTable {
    int32_t rows = 0;
    int32_t cols = 0;
    std::vector<int32_t> counts; // counts[(r - 1) * cols + (c - 1)]

    int32_t at(int32_t row, int32_t col) const {
        return counts[size_t(row - 1) * cols + (col - 1)];
    }
};

// The first cell that is not a count, in reading order.
struct BadCell {
    int32_t col;
    int32_t row;
    std::u16string text;

    // "Error ===>  Cells[c,r] = text"
    std::u16string message() const;
};

// What the calculation asks of whoever runs it: the window or the batch command.
class CalculationHost {
  public:
    virtual ~CalculationHost() = default;
    // Shown instead of a report when a cell is not a count.
    virtual void reportBadCell(const BadCell& cell) = 0;
    // The report's name; nothing when the user declined, which ends the command.
    virtual std::optional<FileName> chooseReportName() = 0;
    // The report is written and closed.
    virtual void calculationFinished() = 0;
};

// Reads every count. The cell named when some are not counts is the first of them row by row.
std::optional<BadCell> readCounts(const Grid& grid, CountTable& out,
                                  ProgressReporter* progress = nullptr);

// Writes the report of a table to a file (empty name: standard output). A regular file is
// replaced only when the report is complete; a failure or a cancel through progress leaves it as
// it was. Raises EInOutError, EInvalidOp or EZeroDivide.
void writeReport(const CountTable& table, const FileName& name,
                 const CodePage& codePage = CodePage::system(),
                 ProgressReporter* progress = nullptr);

// The whole command: read the counts, ask for the name, write the report. Progress hears of the
// reading and of the report in turn, each from 0 to its own total.
void runCalculation(const Grid& grid, CalculationHost& host,
                    const CodePage& codePage = CodePage::system(),
                    ProgressReporter* progress = nullptr);

} // namespace chisq
