#pragma once

// The worked example: a 2 x 3 table with row totals 10, 11 and column totals 6, 7, 8, as counts,
// as the grid's cells, as a table file holds it, and the report the calculation writes for it.

#include "support/grid_text.h"

#include <cstdint>
#include <string>
#include <vector>

namespace chisq::test {

// The rows {5, 3, 2} and {1, 4, 6}, row by row, as a table of counts holds them.
inline constexpr int32_t workedRowCount = 2;
inline constexpr int32_t workedColCount = 3;
inline const std::vector<int32_t> workedCounts = {5, 3, 2, 1, 4, 6};

// The same counts as the texts of the grid's data cells.
inline const Rows workedRows = [] {
    Rows rows(workedRowCount);
    for (size_t i = 0; i < workedCounts.size(); ++i) {
        const std::string text = std::to_string(workedCounts[i]);
        rows[i / workedColCount].emplace_back(text.begin(), text.end());
    }
    return rows;
}();

// The table as a table file, column by column.
inline const std::string workedTableFile = "3\r\n2\r\n5\r\n1\r\n3\r\n4\r\n2\r\n6\r\n";

// The report's lines, and the report as a file holds it.
inline const std::vector<std::string> workedReportLines = {"入力データ",
                                                           "    5    3    2",
                                                           "    1    4    6",
                                                           "",
                                                           "e = ",
                                                           "    2.9    3.3    3.8",
                                                           "    3.1    3.7    4.2",
                                                           "",
                                                           "Chi square =     4.77      df = 2"};
inline const std::string workedReport = [] {
    std::string report;
    for (const std::string& line : workedReportLines) {
        report += line + "\r\n";
    }
    return report;
}();

} // namespace chisq::test
