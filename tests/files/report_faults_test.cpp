// Floating-point faults and file failures end the report where they occur, and never cost the
// user an existing report.

#include "files/report.h"
#include "support/expected_error.h"
#include "support/grid_text.h"
#include "support/named_cases.h"
#include "support/os_call_log.h"
#include "support/scratch_files.h"
#include "textio/io_errors.h"

#include <cfenv>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace chisq {
namespace {

using test::PrintTo;

using test::Rows;

CountTable countsOf(const Rows& rows) {
    CountTable table;
    EXPECT_EQ(readCounts(test::gridWithRows(rows), table), std::nullopt);
    return table;
}

enum class Fault { None, InvalidOp, ZeroDivide, Other };

Fault faultOf(const CountTable& table, const std::u16string& name,
              ProgressReporter* progress = nullptr) {
    const CodePage utf8("UTF-8");
    try {
        writeReport(table, name, utf8, progress);
    } catch (const EInvalidOp& e) {
        EXPECT_EQ(e.message(), u"不正な浮動小数点数演算命令");
        return Fault::InvalidOp;
    } catch (const EZeroDivide& e) {
        EXPECT_EQ(e.message(), u"0 による浮動小数点数除算");
        return Fault::ZeroDivide;
    } catch (const Exception&) {
        return Fault::Other;
    }
    return Fault::None;
}

// A pseudo-terminal in raw mode: a character device, so every field reaches it as soon as it is
// written, and what the report had written when it stopped can be read back.
class Terminal {
  public:
    Terminal() {
        if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) {
            return;
        }
        termios raw{};
        tcgetattr(slave_, &raw);
        cfmakeraw(&raw);
        tcsetattr(slave_, TCSANOW, &raw);
        path_ = ttyname(slave_);
    }
    ~Terminal() {
        if (master_ >= 0) {
            close(master_);
            close(slave_);
        }
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    bool available() const { return !path_.empty(); }
    std::u16string name() const { return test::u16path(path_); }

    // Everything written so far. The terminal layer hands bytes on asynchronously, so reading
    // waits for the expected length and then briefly for anything beyond it.
    std::string received(size_t expectedSize) {
        std::string bytes;
        while (waitForData(bytes.size() < expectedSize ? 5000 : 100)) {
            char buffer[4096];
            const ssize_t n = read(master_, buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            bytes.append(buffer, size_t(n));
        }
        return bytes;
    }

  private:
    bool waitForData(int milliseconds) {
        pollfd fd{master_, POLLIN, 0};
        return poll(&fd, 1, milliseconds) == 1 && (fd.revents & POLLIN);
    }

    int master_ = -1;
    int slave_ = -1;
    std::string path_;
};

struct FaultCase {
    const char* name;
    Rows rows;
    Fault fault;
    std::string written; // what reaches a character device before the fault
};

const std::string head2x2zero = "入力データ\r\n    0    0\r\n    0    0\r\n\r\ne = \r\n";

const FaultCase faultCases[] = {
    // N = 0: the very first division is 0 / 0, before any expected frequency is written.
    {"AllCountsZero", {{u"0", u"0"}, {u"0", u"0"}}, Fault::InvalidOp, head2x2zero},
    // The rows above a zero row are complete; its first cell is 0 x 0 / 0.
    {"ZeroRowAmongOthers",
     {{u"1", u"2"}, {u"0", u"0"}, {u"3", u"4"}},
     Fault::InvalidOp,
     "入力データ\r\n    1    2\r\n    0    0\r\n    3    4\r\n\r\ne = \r\n    1.2    1.8\r\n"},
    // A zero column stops the report inside a line, after the cells to its left.
    {"ZeroColumnStopsMidLine",
     {{u"1", u"0", u"2"}, {u"3", u"0", u"4"}},
     Fault::InvalidOp,
     "入力データ\r\n    1    0    2\r\n    3    0    4\r\n\r\ne = \r\n    1.2"},
    // N = 0 with T(1) x U(1) = 1: a non-zero value over zero.
    {"NegativeCountsCancelOut",
     {{u"1", u"0"}, {u"0", u"-1"}},
     Fault::ZeroDivide,
     "入力データ\r\n    1    0\r\n    0   -1\r\n\r\ne = \r\n"},
    // E(1, 1) = 0 from a zero row total, divided into a non-zero square.
    {"ZeroRowTotalWithNonZeroCount",
     {{u"1", u"-1"}, {u"1", u"1"}},
     Fault::ZeroDivide,
     "入力データ\r\n    1   -1\r\n    1    1\r\n\r\ne = \r\n"},
};

class ReportFault : public testing::TestWithParam<FaultCase> {};

TEST_P(ReportFault, StopsAtTheFirstFaultingCell) {
    const FaultCase& c = GetParam();
    Terminal terminal;
    if (!terminal.available()) {
        GTEST_SKIP() << "no pseudo-terminal";
    }
    EXPECT_EQ(faultOf(countsOf(c.rows), terminal.name()), c.fault);
    EXPECT_EQ(terminal.received(c.written.size()), c.written);
}

TEST_P(ReportFault, LeavesAnExistingReportAndNoTemporaryFile) {
    const FaultCase& c = GetParam();
    test::ScratchDir dir;
    test::writeBytes(dir / "report.txt", "previous report\r\n");
    EXPECT_EQ(faultOf(countsOf(c.rows), test::u16path(dir / "report.txt")), c.fault);
    EXPECT_EQ(test::readBytes(dir / "report.txt"), "previous report\r\n");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"report.txt"});
}

TEST_P(ReportFault, CreatesNoNewReport) {
    const FaultCase& c = GetParam();
    test::ScratchDir dir;
    EXPECT_EQ(faultOf(countsOf(c.rows), test::u16path(dir / "report.txt")), c.fault);
    EXPECT_TRUE(dir.entries().empty());
}

INSTANTIATE_TEST_SUITE_P(ChiSquare, ReportFault, testing::ValuesIn(faultCases), test::CaseName());

// A fault must not leave a flag behind that a later, sound calculation would trip over.
TEST(ChiSquareFault, SoundReportAfterAFault) {
    test::ScratchDir dir;
    EXPECT_EQ(faultOf(countsOf({{u"0"}}), test::u16path(dir / "a.txt")), Fault::InvalidOp);
    EXPECT_EQ(faultOf(countsOf({{u"1", u"2"}, {u"3", u"4"}}), test::u16path(dir / "b.txt")),
              Fault::None);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"b.txt"});
}

// Stands for whatever runs between the divisions (the progress dialog, the event loop, the
// platform's window code): at every report it raises, or clears, every floating-point flag.
class FlagMeddler : public ProgressReporter {
  public:
    explicit FlagMeddler(bool raise) : raise_(raise) {}
    void progressed(int64_t, int64_t) override {
        ++calls;
        if (raise_) {
            std::feraiseexcept(FE_INVALID | FE_DIVBYZERO);
        } else {
            std::feclearexcept(FE_ALL_EXCEPT);
        }
    }
    int calls = 0;

  private:
    bool raise_;
};

// Enough cells for progress reports among the divisions, with a zero last row or none.
Rows meddledTable(bool zeroLastRow) {
    Rows rows;
    for (int r = 0; r < 80; ++r) {
        std::vector<std::u16string> row;
        for (int c = 0; c < 100; ++c) {
            const bool zero = zeroLastRow && r == 79;
            row.push_back(zero ? u"0"
                               : test::ascii16(std::to_string((r * 100 + c) * 37 % 500 + 1)));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

TEST(ChiSquareFault, FlagsRaisedOrClearedBetweenTheDivisionsChangeNothing) {
    for (const bool zeroLastRow : {false, true}) {
        for (const bool raise : {true, false}) {
            SCOPED_TRACE(std::string(zeroLastRow ? "zero last row, " : "sound table, ") +
                         (raise ? "flags raised" : "flags cleared"));
            const CountTable table = countsOf(meddledTable(zeroLastRow));
            const Fault expected = zeroLastRow ? Fault::InvalidOp : Fault::None;
            test::ScratchDir dir;
            ASSERT_EQ(faultOf(table, test::u16path(dir / "plain.txt")), expected);
            FlagMeddler meddler(raise);
            EXPECT_EQ(faultOf(table, test::u16path(dir / "meddled.txt"), &meddler), expected);
            EXPECT_GE(meddler.calls, 3);
            if (expected == Fault::None) {
                EXPECT_EQ(test::readBytes(dir / "meddled.txt"), test::readBytes(dir / "plain.txt"));
            } else {
                EXPECT_TRUE(dir.entries().empty());
            }
        }
    }
}

TEST(ChiSquareFileFailure, FullDiskKeepsTheOldReport) {
    test::ScratchDir dir;
    test::writeBytes(dir / "report.txt", "old");
    // About 260,000 bytes of report: the third block of the new file meets the full disk.
    const CountTable table = countsOf(Rows(5000, {u"10", u"20", u"30", u"40"}));
    const CodePage utf8("UTF-8");
    test::OsCallLog log;
    log.fail("write", ENOSPC, 2);
    EXPECT_TRUE(test::raises<EInOutError>(
        [&] { writeReport(table, test::u16path(dir / "report.txt"), utf8); },
        {.code = io_code::diskFullOs}));
    EXPECT_EQ(test::readBytes(dir / "report.txt"), "old");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"report.txt"});
}

TEST(ChiSquareFileFailure, MissingFolderIsCode3AndWritesNothing) {
    test::ScratchDir dir;
    const CodePage utf8("UTF-8");
    EXPECT_TRUE(test::raises<EInOutError>(
        [&] {
            writeReport(countsOf({{u"1"}}), test::u16path(dir / "missing" / "report.txt"), utf8);
        },
        {.code = io_code::pathNotFound}));
    EXPECT_TRUE(dir.entries().empty());
}

TEST(ChiSquareFileFailure, FolderAsReportNameIsRefusedAndKept) {
    test::ScratchDir dir;
    std::filesystem::create_directory(dir / "folder");
    const CodePage utf8("UTF-8");
    EXPECT_THROW(writeReport(countsOf({{u"1"}}), test::u16path(dir / "folder"), utf8), EInOutError);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder"));
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"folder"});
}

} // namespace
} // namespace chisq
