// The report's bytes for tables that compute without a fault.

#include "files/report.h"
#include "support/grid_text.h"
#include "support/named_cases.h"
#include "support/scratch_files.h"
#include "support/worked_example.h"
#include "table/count_rule.h"

#include <gtest/gtest.h>

namespace chisq {
namespace {

using test::PrintTo;

using test::Rows;

// Puts a CRLF after every line, the last one included, so each expected report ends with "\r\n".
// An empty list gives an empty string.
std::string crlfLines(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines) {
        bytes += line + "\r\n";
    }
    return bytes;
}

// Builds the count table from the rows through readCounts on a grid. If a cell is refused, the
// EXPECT fails but the partly filled table is still returned, so the report test goes on.
CountTable countsOf(const Rows& rows) {
    CountTable table;
    EXPECT_EQ(readCounts(test::gridWithRows(rows), table), std::nullopt);
    return table;
}

// One expected report: the test's name, the data rows, and the report's lines without their line
// ends.
struct ReportCase {
    const char* name;
    Rows rows;
    std::vector<std::string> lines;
};

// In every case the report is laid out as: the heading, one line per count row, a blank line, "e =
// ", the expected frequencies, a blank line, then chi square and df. Each expected frequency is
// the row total times the column total over the grand total. For NegativeCountsEnterAsTheyAre, the
// row totals are 2 and 3, the column totals 4 and 1, and the grand total 5, so the first cell is 2
// × 4 / 5 = 1.6.
const ReportCase reportCases[] = {
    {"WorkedExample", test::workedRows, test::workedReportLines},
    // An expected frequency of 25000.0 fills its field, so neighbours touch.
    {"FieldsExactlyFull",
     {{u"25000", u"25000"}, {u"25000", u"25000"}},
     {"入力データ", "2500025000", "2500025000", "", "e = ", "25000.025000.0", "25000.025000.0", "",
      "Chi square =     0.00      df = 1"}},
    {"SingleRowHasNoFreedom",
     {{u"1", u"2", u"3"}},
     {"入力データ", "    1    2    3", "", "e = ", "    1.0    2.0    3.0", "",
      "Chi square =     0.00      df = 0"}},
    {"SingleColumnHasNoFreedom",
     {{u"4"}, {u"5"}, {u"6"}},
     {"入力データ", "    4", "    5", "    6", "", "e = ", "    4.0", "    5.0", "    6.0", "",
      "Chi square =     0.00      df = 0"}},
    // A number wider than its field takes the room it needs; the next field keeps its width.
    {"WideCountRunsIntoNeighbour",
     {{u"123456", u"7"}},
     {"入力データ", "123456    7", "", "e = ", "123456.0    7.0", "",
      "Chi square =     0.00      df = 0"}},
    // Totals of 4294967294 and 8589934588, and products T x U near 2^64: wrong with 32-bit
    // totals or 64-bit products.
    {"TotalsBeyond32Bits",
     {{u"2147483647", u"2147483647"}, {u"2147483647", u"2147483647"}},
     {"入力データ", "21474836472147483647", "21474836472147483647", "",
      "e = ", "2147483647.02147483647.0", "2147483647.02147483647.0", "",
      "Chi square =     0.00      df = 1"}},
    {"NegativeCountsEnterAsTheyAre",
     {{u"3", u"-1"}, {u"1", u"2"}},
     {"入力データ", "    3   -1", "    1    2", "", "e = ", "    1.6    0.4", "    2.4    0.6", "",
      "Chi square =    10.21      df = 1"}},
    {"CountsInEveryNotation",
     {{u"  $A", u"+0x2"}, {u"007", u"x3"}},
     {"入力データ", "   10    2", "    7    3", "", "e = ", "    9.3    2.7", "    7.7    2.3", "",
      "Chi square =     0.55      df = 1"}},
    // A grid without data columns still has its rows: empty count lines, no division.
    {"NoDataColumns",
     {{}},
     {"入力データ", "", "", "e = ", "", "", "Chi square =     0.00      df = 0"}},
};

class ReportBytes : public testing::TestWithParam<ReportCase> {};

// Writes the report in UTF-8 into a scratch directory and compares it byte for byte, so line ends,
// field widths and number formatting all count.
TEST_P(ReportBytes, MatchLayout) {
    const ReportCase& c = GetParam();
    test::ScratchDir dir;
    const CodePage utf8("UTF-8");
    writeReport(countsOf(c.rows), test::u16path(dir / "report.txt"), utf8);
    EXPECT_EQ(test::readBytes(dir / "report.txt"), crlfLines(c.lines));
}

INSTANTIATE_TEST_SUITE_P(ChiSquare, ReportBytes, testing::ValuesIn(reportCases), test::CaseName());

// In CP932 the heading's bytes and its CRLF fill the first 12 bytes. The worked example's first
// count line follows at offset 12: 15 characters and a CRLF, 17 bytes.
TEST(ChiSquareReport, HeadingIsInTheCodePage) {
    test::ScratchDir dir;
    const CodePage cp932("CP932");
    writeReport(countsOf(test::workedRows), test::u16path(dir / "report.txt"), cp932);
    const std::string bytes = test::readBytes(dir / "report.txt");
    EXPECT_EQ(bytes.substr(0, 12), "\x93\xfc\x97\xcd\x83\x66\x81\x5b\x83\x5e\r\n");
    EXPECT_EQ(bytes.substr(12, 17), "    5    3    2\r\n");
}

// The old file's 1000 bytes are longer than the new report, so any leftover tail would show in the
// compared bytes. The entries check proves that only report.txt remains in the directory.
TEST(ChiSquareReport, ReplacesAnExistingReportWhole) {
    test::ScratchDir dir;
    test::writeBytes(dir / "report.txt", std::string(1000, 'x'));
    const CodePage utf8("UTF-8");
    writeReport(countsOf({{u"1", u"2", u"3"}}), test::u16path(dir / "report.txt"), utf8);
    EXPECT_EQ(test::readBytes(dir / "report.txt"),
              crlfLines({"入力データ", "    1    2    3", "", "e = ", "    1.0    2.0    3.0", "",
                         "Chi square =     0.00      df = 0"}));
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"report.txt"});
}

// A report long enough to pass through many full buffers keeps every field in order.
TEST(ChiSquareReport, LargeTableIsWrittenWhole) {
    // With 40 rows of 30 ones, every row total is 30, every column total is 40 and the grand total
    // is 1200. That makes each expected frequency 30 × 40 / 1200 = 1.0, chi square 0, and df = 39
    // × 29 = 1131.
    Rows rows(40, std::vector<std::u16string>(30, u"1"));
    test::ScratchDir dir;
    const CodePage utf8("UTF-8");
    writeReport(countsOf(rows), test::u16path(dir / "report.txt"), utf8);
    std::vector<std::string> lines{"入力データ"};
    std::string counts, expected;
    for (int c = 0; c < 30; ++c) {
        counts += "    1";
        expected += "    1.0";
    }
    // The 40 identical count lines come first, then the separator and "e = ", then 40 identical
    // expected lines, matching the order of the parameterized cases.
    lines.insert(lines.end(), 40, counts);
    lines.insert(lines.end(), {"", "e = "});
    lines.insert(lines.end(), 40, expected);
    lines.insert(lines.end(), {"", "Chi square =     0.00      df = 1131"});
    EXPECT_EQ(test::readBytes(dir / "report.txt"), crlfLines(lines));
}

} // namespace
} // namespace chisq
