// Every operating-system call of a save, a report or a load made to fail in turn, from the first
// to the last: each failure must show the message of its code, keep the files and the grid as
// they were, leave no new file behind, and leave the next command working.

#include "files/report.h"
#include "files/table_file.h"
#include "support/expected_error.h"
#include "support/fault_injector.h"
#include "support/grid_snapshot.h"
#include "support/grid_text.h"
#include "support/named_cases.h"
#include "support/scratch_files.h"
#include "support/worked_example.h"
#include "table/count_rule.h"
#include "table/grid.h"
#include "textio/code_page.h"
#include "textio/io_errors.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace chisq {
namespace {

using test::Rows;

// The rows are made when a test asks for them: Google Test copies every case for each of its
// combinations before main, and a table of thousands of rows copied that often slows the start
// of every test in this program.
struct TableCase {
    std::string name;
    Rows (*rows)();
};

const TableCase tableCases[] = {
    {"OneCell", [] { return Rows{{u"7"}}; }},
    {"WorkedExample", [] { return test::workedRows; }},
    // Output and input of several blocks (a regular file moves in large ones), so that failures
    // fall between blocks too.
    {"SeveralBlocks",
     [] {
         return Rows(4000, {u"123456", u"7", u"89012", u"345"});
     }},
};

// The errno values injected and the message the user must see for each.
struct ErrorCase {
    int error;
    int32_t code;
    std::u16string message;
};

const ErrorCase errorCases[] = {
    {EIO, 1117, u"I/O エラー (1117)"},
    {ENOSPC, 112, u"I/O エラー (112)"},
    {EACCES, 5, u"ファイルへのアクセスが拒否されました"},
    {EMFILE, 4, u"開かれたファイルが多すぎます。"},
};

enum class Command { SaveOverOldFile, SaveNewFile, ReportOverOldFile, ReportNewFile, Load };

const char* commandName(Command command) {
    switch (command) {
    case Command::SaveOverOldFile:
        return "SaveOverOldFile";
    case Command::SaveNewFile:
        return "SaveNewFile";
    case Command::ReportOverOldFile:
        return "ReportOverOldFile";
    case Command::ReportNewFile:
        return "ReportNewFile";
    case Command::Load:
        return "Load";
    }
    return "";
}

constexpr int32_t loadedLabelWidth = 90;
const std::string oldFileBytes = "2\r\n1\r\nold\r\nfile\r\n";
const Rows gridBeforeLoad = {{u"a", u"b"}, {u"c", u"d"}};

class FaultPoints : public testing::TestWithParam<std::tuple<Command, TableCase>> {
  protected:
    Command command() const { return std::get<0>(GetParam()); }
    Rows rows() const { return std::get<1>(GetParam()).rows(); }
    bool writes() const { return command() != Command::Load; }
    bool report() const {
        return command() == Command::ReportOverOldFile || command() == Command::ReportNewFile;
    }
    bool targetExistsBefore() const {
        return command() == Command::SaveOverOldFile || command() == Command::ReportOverOldFile ||
               command() == Command::Load;
    }
    std::u16string target() const { return test::u16path(dir / "target.txt"); }

    // What the command writes, or the table file it loads: the bytes of a run without faults.
    std::string referenceBytes() const {
        test::ScratchDir elsewhere;
        const std::u16string name = test::u16path(elsewhere / "reference.txt");
        if (report()) {
            writeReport(counts(), name, utf8);
        } else {
            saveTable(test::gridWithRows(rows()), name, utf8);
        }
        return test::readBytes(elsewhere / "reference.txt");
    }

    CountTable counts() const {
        CountTable table;
        EXPECT_FALSE(readCounts(test::gridWithRows(rows()), table).has_value());
        return table;
    }

    void prepare() {
        std::filesystem::remove(dir / "target.txt");
        if (command() == Command::Load) {
            test::writeBytes(dir / "target.txt", reference);
            grid = test::gridWithRows(gridBeforeLoad);
        } else if (targetExistsBefore()) {
            test::writeBytes(dir / "target.txt", oldFileBytes);
        }
    }

    void run() {
        switch (command()) {
        case Command::SaveOverOldFile:
        case Command::SaveNewFile:
            saveTable(test::gridWithRows(rows()), target(), utf8);
            break;
        case Command::ReportOverOldFile:
        case Command::ReportNewFile:
            writeReport(counts(), target(), utf8);
            break;
        case Command::Load:
            loadTable(grid, target(), loadedLabelWidth, utf8);
            break;
        }
    }

    void expectAsBefore() const {
        if (command() == Command::Load) {
            EXPECT_EQ(test::GridSnapshot(grid),
                      test::GridSnapshot(test::gridWithRows(gridBeforeLoad)));
            EXPECT_EQ(test::readBytes(dir / "target.txt"), reference);
        } else if (targetExistsBefore()) {
            EXPECT_EQ(test::readBytes(dir / "target.txt"), oldFileBytes);
        }
        const std::vector<std::string> before = targetExistsBefore()
                                                    ? std::vector<std::string>{"target.txt"}
                                                    : std::vector<std::string>{};
        EXPECT_EQ(dir.entries(), before);
    }

    void expectDone() const {
        if (command() == Command::Load) {
            EXPECT_EQ(test::GridSnapshot(grid),
                      test::GridSnapshot(test::gridWithRows(rows(), loadedLabelWidth)));
        }
        EXPECT_EQ(test::readBytes(dir / "target.txt"), reference);
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"target.txt"});
    }

    // The calls a run without faults makes.
    std::vector<std::string> callsOfACleanRun() {
        prepare();
        test::FaultInjector counter;
        run();
        expectDone();
        return counter.made();
    }

    // Runs the command with call `n` failing; the failure it raised, if any.
    std::optional<EInOutError> runFailing(size_t n, int error, std::string& failedCall) {
        prepare();
        test::FaultInjector injector(n, error);
        const std::optional<EInOutError> raised = test::raisedBy<EInOutError>([this] { run(); });
        failedCall = injector.failed();
        return raised;
    }

    const CodePage utf8{"UTF-8"};
    test::ScratchDir dir;
    Grid grid;
    std::string reference = referenceBytes();
};

TEST_P(FaultPoints, EveryFailingCallKeepsFilesAndGrid) {
    const std::vector<std::string> calls = callsOfACleanRun();
    ASSERT_FALSE(calls.empty());
    size_t passedOver = 0;
    for (const ErrorCase& error : errorCases) {
        for (size_t n = 1; n <= calls.size(); ++n) {
            SCOPED_TRACE("call " + std::to_string(n) + " of " + std::to_string(calls.size()) +
                         " (" + calls[n - 1] + ") failing with errno " +
                         std::to_string(error.error));
            std::string failedCall;
            const std::optional<EInOutError> raised = runFailing(n, error.error, failedCall);
            EXPECT_EQ(failedCall, calls[n - 1]);
            if (raised) {
                EXPECT_EQ(raised->code(), error.code);
                EXPECT_EQ(raised->message(), error.message);
                expectAsBefore();
            } else {
                // Only a failure that costs nothing may pass unreported: the command is done.
                ++passedOver;
                expectDone();
            }
            run();
            expectDone();
        }
    }
    RecordProperty("fault_points", int(calls.size() * std::size(errorCases)));
    RecordProperty("passed_over", int(passedOver));
    std::printf("%zu calls x %zu errors injected, %zu passed over harmlessly\n", calls.size(),
                std::size(errorCases), passedOver);
}

std::string faultPointsName(const testing::TestParamInfo<FaultPoints::ParamType>& info) {
    return std::string(commandName(std::get<0>(info.param))) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Reliability, FaultPoints,
                         testing::Combine(testing::Values(Command::SaveOverOldFile,
                                                          Command::SaveNewFile,
                                                          Command::ReportOverOldFile,
                                                          Command::ReportNewFile, Command::Load),
                                          testing::ValuesIn(tableCases)),
                         faultPointsName);

} // namespace
} // namespace chisq
