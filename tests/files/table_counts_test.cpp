// Reading the counts straight from a table file ends exactly as loading the file into a grid and
// then reading the grid's counts does: the same counts, the same bad cell, or the same failure.

#include "files/table_file.h"
#include "support/named_cases.h"
#include "support/os_call_log.h"
#include "support/scratch_files.h"
#include "support/worked_example.h"
#include "table/grid.h"
#include "table/row_column_editing.h"
#include "textio/io_errors.h"

#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <typeinfo>

namespace chisq {
namespace {

using namespace std::string_literals;
using test::PrintTo;

// How one way of reading ended: an exception, a bad cell, or the counts.
struct Outcome {
    std::string error; // the exception's class, empty when none escaped
    std::u16string message;
    int32_t code = 0; // of an EInOutError
    std::optional<BadCell> bad;
    CountTable table;

    bool operator==(const Outcome& other) const {
        if (error != other.error || message != other.message || code != other.code) {
            return false;
        }
        if (!error.empty()) {
            return true;
        }
        if (bad.has_value() != other.bad.has_value()) {
            return false;
        }
        if (bad) {
            return bad->col == other.bad->col && bad->row == other.bad->row &&
                   bad->text == other.bad->text;
        }
        return table.rows == other.table.rows && table.cols == other.table.cols &&
               table.counts == other.table.counts;
    }
};

void PrintTo(const Outcome& outcome, std::ostream* os) {
    if (!outcome.error.empty()) {
        *os << outcome.error << " code " << outcome.code;
    } else if (outcome.bad) {
        *os << "bad cell (" << outcome.bad->col << ", " << outcome.bad->row << ") of "
            << outcome.bad->text.size() << " units";
    } else {
        *os << outcome.table.rows << " x " << outcome.table.cols << " counts";
    }
}

Outcome outcomeOf(const std::function<std::optional<BadCell>(CountTable&)>& read) {
    Outcome outcome;
    try {
        outcome.bad = read(outcome.table);
    } catch (const EInOutError& e) {
        outcome.error = typeid(e).name();
        outcome.message = e.message();
        outcome.code = e.code();
    } catch (const Exception& e) {
        outcome.error = typeid(e).name();
        outcome.message = e.message();
    }
    clearFailure(); // nothing left over for the next reading
    return outcome;
}

struct CountsCase {
    const char* name;
    std::string bytes;
    const char* failingCall = nullptr; // made to fail with EIO after `skip` successful calls
    int skip = 0;
};

std::string manyLines(int columns, int rows) {
    std::string bytes = std::to_string(columns) + "\r\n" + std::to_string(rows) + "\r\n";
    for (int i = 0; i < columns * rows; ++i) {
        bytes += std::to_string(i * 7919 % 1000) + "\r\n";
    }
    return bytes;
}

const CountsCase cases[] = {
    {"WorkedExample", test::workedTableFile},
    {"EmptyFile", ""},
    {"OnlyColumnCount", "3\r\n"},
    {"ZeroColumns", "0\r\n2\r\nignored\r\n"},
    {"NegativeRows", "2\r\n-5\r\nignored\r\n"},
    {"LinesAfterTheCellsIgnored", "1\r\n1\r\n7\r\nnot a count\r\n"},
    // The rule of the counts: leading spaces, a NUL ending the text, signs, hexadecimal, limits.
    {"CountSyntax",
     "3\r\n3\r\n  12\r\n-2147483648\r\n$7FFFFFFF\r\n-0x10\r\n+5\r\n12\0junk\r\nX1f\r\n0\r\n"
     "-0\r\n"s},
    {"CarriageReturnsInsideALine", "1\r\n2\r\n1\r2\r\n3\r\r\n"},
    {"LinefeedEndsAndUnendedLastLine", "1\n2\n4\n5"},
    // Bad cells: the first in row order, which is not the first in the file.
    {"EarlierRowInALaterColumn", "2\r\n3\r\n1\r\n2\r\nthree\r\n4\r\nfive?\r\n6\r\n"},
    {"LeftmostInTheSameRow", "3\r\n2\r\n1\r\n2\r\n3\r\nb\r\n5\r\nc\r\n"},
    {"EveryCellBad", "2\r\n2\r\na\r\nb\r\nc\r\nd\r\n"},
    {"BlankCellEndsInItsSpace", "1\r\n2\r\n \r\n1\r\n"},
    {"TrailingSpaceIsBad", "1\r\n1\r\n12 \r\n"},
    {"TabIsBad", "1\r\n1\r\n\t12\r\n"},
    {"BeyondThe32BitRange", "1\r\n2\r\n2147483647\r\n2147483648\r\n"},
    {"NineHexDigits", "1\r\n1\r\n$100000000\r\n"},
    {"MissingCellLinesAreEmptyCells", "2\r\n2\r\n1\r\n2\r\n3\r\n"},
    {"CtrlZEndsTheData", "2\r\n1\r\n5\x1a\r\n6\r\n"},
    {"FullWidthDigits", "1\r\n1\r\n\xef\xbc\x91\xef\xbc\x92\r\n"},
    {"InvalidBytesInABadCell", "1\r\n1\r\n1\xff\xfe"
                               "2\r\n"},
    {"IdeographicSpaceBeforeACount", "1\r\n1\r\n\xe3\x80\x80"
                                     "5\r\n"},
    // Failures of the file come before any bad cell.
    {"FirstWordNotANumber", "abc\r\n2\r\n"},
    {"SecondWordNotANumber", "2\r\nxyz\r\nbad\r\n"},
    {"MoreColumnsThanTheGridTakes", "134217725\r\n1\r\n"},
    {"TooManyCells", "4000\r\n4000\r\nbad\r\n"},
    {"ReadFailsAfterABadCell", "2\r\n2\r\nbad\r\n1\r\n2\r\n3", "read", 1},
    {"ReadFailsAmongManyCells", manyLines(30, 700), "read", 2},
    {"CloseFailsAfterABadCell", "1\r\n1\r\nbad\r\n", "close", 0},
    {"ManyCells", manyLines(30, 700)},
};

class TableCountsTest : public testing::Test {
  protected:
    Outcome throughTheGrid(const std::u16string& name, const CountsCase& c = {}) {
        test::OsCallLog log;
        injectFailure(log, c);
        return outcomeOf([&](CountTable& table) {
            Grid grid;
            applyStartupState(grid, 64);
            loadTable(grid, name, 64, utf8);
            return readCounts(grid, table);
        });
    }

    Outcome straightFromTheFile(const std::u16string& name, const CountsCase& c = {}) {
        test::OsCallLog log;
        injectFailure(log, c);
        return outcomeOf([&](CountTable& table) { return readTableCounts(name, table, utf8); });
    }

    static void injectFailure(test::OsCallLog& log, const CountsCase& c) {
        if (c.failingCall != nullptr) {
            log.fail(c.failingCall, EIO, c.skip);
        }
    }

    test::ScratchDir dir;
    const CodePage utf8{"UTF-8"};
};

class TableCounts : public TableCountsTest, public testing::WithParamInterface<CountsCase> {};

TEST_P(TableCounts, SameOutcomeAsLoadingAndReadingTheGrid) {
    test::writeBytes(dir / "table.tbl", GetParam().bytes);
    const std::u16string name = test::u16path(dir / "table.tbl");
    EXPECT_EQ(straightFromTheFile(name, GetParam()), throughTheGrid(name, GetParam()));
}

INSTANTIATE_TEST_SUITE_P(TableFile, TableCounts, testing::ValuesIn(cases), test::CaseName());

TEST_F(TableCountsTest, MissingFileFailsAlike) {
    const std::u16string name = test::u16path(dir / "none.tbl");
    const Outcome outcome = straightFromTheFile(name);
    EXPECT_EQ(outcome.code, io_code::fileNotFound);
    EXPECT_EQ(outcome, throughTheGrid(name));
}

// The reading order that the comparison above relies on, stated outright for one table.
TEST_F(TableCountsTest, NamesTheFirstBadCellInRowOrder) {
    test::writeBytes(dir / "t.tbl", "2\r\n3\r\n1\r\n2\r\nthree\r\n4\r\nfive?\r\n6\r\n");
    CountTable table;
    const std::optional<BadCell> bad = readTableCounts(test::u16path(dir / "t.tbl"), table, utf8);
    ASSERT_TRUE(bad.has_value());
    EXPECT_EQ(bad->message(), u"Error ===>  Cells[2,2] = five?");
}

} // namespace
} // namespace chisq
