// Table files made to hurt: each gets a clear message or loads as the rules say, never a crash,
// a hang or memory out of proportion to the file, and the next load works.

#include "files/table_file.h"
#include "support/expected_error.h"
#include "support/grid_snapshot.h"
#include "support/grid_text.h"
#include "support/named_cases.h"
#include "support/scratch_files.h"
#include "table/grid.h"
#include "textio/code_page.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>

namespace chisq {
namespace {

using test::Failure;
using test::failureOf;

constexpr int32_t labelWidth = 64;
const std::u16string notANumber = u"入力値が数値ではありません";
const std::u16string tableTooLarge = u"表が大きすぎます（データセルは 10000000 個まで）";
const std::u16string gridTooLarge = u"グリッドが大きすぎます";

class HostileFiles : public testing::Test {
  protected:
    std::u16string write(const std::string& bytes) {
        test::writeBytes(dir / "hostile.tbl", bytes);
        return test::u16path(dir / "hostile.tbl");
    }

    std::optional<Failure> load(const std::string& bytes) {
        const std::u16string name = write(bytes);
        return failureOf([&] { loadTable(grid, name, labelWidth, utf8); });
    }

    // A refused file leaves the grid as it was, and a sound file loads after it.
    void expectRefused(const std::string& bytes, const Failure& failure) {
        const test::GridSnapshot before(grid);
        EXPECT_EQ(load(bytes), failure);
        EXPECT_EQ(test::GridSnapshot(grid), before);
        expectNextLoadWorks();
    }

    void expectLoaded(const std::string& bytes, const test::Rows& rows) {
        ASSERT_EQ(load(bytes), std::nullopt);
        EXPECT_EQ(test::GridSnapshot(grid), test::GridSnapshot(test::gridWithRows(rows)));
        expectNextLoadWorks();
    }

    void expectNextLoadWorks() {
        ASSERT_EQ(load("2\r\n1\r\n10\r\n20\r\n"), std::nullopt);
        EXPECT_EQ(test::GridSnapshot(grid),
                  test::GridSnapshot(test::gridWithRows({{u"10", u"20"}})));
    }

    const CodePage utf8{"UTF-8"};
    test::ScratchDir dir;
    Grid grid = test::gridWithRows({{u"1", u"2"}, {u"3", u"4"}});
};

struct RefusedCase {
    std::string name;
    std::string bytes;
    int32_t code;
    std::u16string message;
};

const RefusedCase refusedCases[] = {
    {"CellsBeyondTheLimit", "3163\r\n3163\r\n", 0, tableTooLarge},
    {"RowsBeyondTheLimit", "1\r\n2147483647\r\n", 0, tableTooLarge},
    {"ColumnsBeyondTheGrid", "134217725\r\n1\r\n", 0, gridTooLarge},
    {"ExtremeCountsDoNotWrapRound", "-2147483648\r\n2147483647\r\n", 0, tableTooLarge},
    {"TokenOfHundredsOfDigits", std::string(400, '7') + "\r\n1\r\n", 106, notANumber},
    {"HugeFirstLine", std::string(1 << 20, 'x') + "\r\n", 106, notANumber},
};

class RefusedFiles : public HostileFiles, public testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedFiles, ClearMessageAndGridKept) {
    expectRefused(GetParam().bytes, Failure{GetParam().code, GetParam().message});
}

INSTANTIATE_TEST_SUITE_P(Reliability, RefusedFiles, testing::ValuesIn(refusedCases),
                         test::CaseName());

struct LoadedCase {
    std::string name;
    std::string bytes;
    test::Rows rows;
};

const std::string nulBytes(1000, '\0');

const LoadedCase loadedCases[] = {
    {"LineOfNulBytes",
     "1\r\n1\r\n" + nulBytes + "\r\n",
     {{std::u16string(nulBytes.size(), u'\0')}}},
    {"NulBytesBeforeTheCounts", nulBytes + "2\r\n1\r\na\r\nb\r\n", {{u"a", u"b"}}},
    {"CtrlZInTheMiddle",
     "2\r\n1\r\na\x1a"
     "b\r\nc\r\n",
     {{u"a", u""}}},
};

class LoadedFiles : public HostileFiles, public testing::WithParamInterface<LoadedCase> {};

TEST_P(LoadedFiles, LoadAsTheRulesSay) {
    expectLoaded(GetParam().bytes, GetParam().rows);
}

INSTANTIATE_TEST_SUITE_P(Reliability, LoadedFiles, testing::ValuesIn(loadedCases),
                         test::CaseName());

// Made inside the test, not in the table of cases: tens of megabytes built before main would
// slow the start of every test in this program.
TEST_F(HostileFiles, HugeSingleLineLoadsWhole) {
    const std::string line(8 << 20, 'x');
    expectLoaded("1\r\n1\r\n" + line + "\r\n", {{std::u16string(line.begin(), line.end())}});
}

// Random bytes, alone or after a sound header: a table or a clear refusal with the grid kept.
TEST_F(HostileFiles, RandomBytes) {
    std::mt19937 random(20261215);
    for (const std::string header : {"", "3\r\n4\r\n"}) {
        for (int file = 0; file < 20; ++file) {
            std::string bytes = header;
            for (int i = 0; i < 65536; ++i) {
                bytes += char(random());
            }
            const test::GridSnapshot before(grid);
            const std::optional<Failure> failure = load(bytes);
            if (failure) {
                EXPECT_EQ(*failure, (Failure{106, notANumber}));
                EXPECT_EQ(test::GridSnapshot(grid), before);
            } else {
                EXPECT_FALSE(header.empty()) << "random counts that happen to parse";
                EXPECT_EQ(grid.colCount(), 4);
                EXPECT_EQ(grid.rowCount(), 5);
            }
            expectNextLoadWorks();
        }
    }
}

// Another program appends lines while the load reads: the load takes the declared size, the
// lines that had arrived (the last perhaps cut short) and empty cells after them.
TEST_F(HostileFiles, FileGrowingWhileRead) {
    constexpr int32_t cols = 10;
    constexpr int32_t rows = 200;
    const std::u16string name =
        write(std::to_string(cols) + "\r\n" + std::to_string(rows) + "\r\n");
    const auto lineText = [](int i) { return "cell " + std::to_string(i); };
    std::thread appender([&] {
        const int fd = ::open((dir / "hostile.tbl").c_str(), O_WRONLY | O_APPEND);
        for (int i = 0; i < cols * rows; ++i) {
            const std::string line = lineText(i) + "\r\n";
            EXPECT_EQ(::write(fd, line.data(), line.size()), ssize_t(line.size()));
        }
        ::close(fd);
    });
    const std::optional<Failure> failure =
        failureOf([&] { loadTable(grid, name, labelWidth, utf8); });
    appender.join();
    ASSERT_EQ(failure, std::nullopt);
    ASSERT_EQ(grid.colCount(), cols + 1);
    ASSERT_EQ(grid.rowCount(), rows + 1);
    enum { Arrived, CutShort, Missing } part = Arrived;
    for (int i = 0; i < cols * rows; ++i) {
        const std::u16string cell(grid.cell(i / rows + 1, i % rows + 1));
        const std::string expected = lineText(i);
        const std::u16string whole(expected.begin(), expected.end());
        if (part == Arrived && cell != whole) {
            part = cell.empty() ? Missing : CutShort;
            EXPECT_EQ(whole.substr(0, cell.size()), cell) << "cell " << i;
        } else if (part != Arrived) {
            part = Missing;
            EXPECT_EQ(cell, u"") << "cell " << i;
        }
    }
    expectNextLoadWorks();
}

} // namespace
} // namespace chisq
