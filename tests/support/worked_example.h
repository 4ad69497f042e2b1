#pragma once

// The worked example: a 2 x 3 table with row totals 10, 11 and column totals 6, 7, 8, as a table
// file holds it, and the report the calculation writes for it.

#include <string>

namespace chisq::test {

// The rows {5, 3, 2} and {1, 4, 6} as a table file, column by column.
inline const std::string workedTableFile = "3\r\n2\r\n5\r\n1\r\n3\r\n4\r\n2\r\n6\r\n";

inline const std::string workedReport = "入力データ\r\n"
                                        "    5    3    2\r\n"
                                        "    1    4    6\r\n"
                                        "\r\n"
                                        "e = \r\n"
                                        "    2.9    3.3    3.8\r\n"
                                        "    3.1    3.7    4.2\r\n"
                                        "\r\n"
                                        "Chi square =     4.77      df = 2\r\n";

} // namespace chisq::test
