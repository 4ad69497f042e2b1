#pragma once

#include "table/count_rule.h"
#include "table/progress.h"
#include "textio/code_page.h"
#include "textio/file_name.h"

#include <optional>
#include <string>

namespace chisq {

class Grid;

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
