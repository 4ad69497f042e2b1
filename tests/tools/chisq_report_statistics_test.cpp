// chisq-report --json and --stats as a user runs them: the JSON read back by a parser, the
// Japanese text, and the tables the tests refuse.

#include "support/build_paths.h"
#include "support/child_process.h"
#include "support/named_cases.h"
#include "support/scratch_files.h"
#include "support/worked_example.h"

#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace chisq {
namespace {

using test::ChildOptions;
using test::ChildResult;
using test::PrintTo;
using test::workedTableFile;

// Runs chisq-report as a child process in its --json and --stats modes and checks what comes back:
// the JSON parsed with nlohmann::json and compared with the worked example's values, the Japanese
// text of --stats, the seeded Monte-Carlo p-value, the progress line on a pseudo-terminal, and the
// refusals and usage errors. Most runs go through runReport, which puts the program's path first
// and adds LC_ALL=C.UTF-8. runReportOnATerminal forks by hand instead, to give standard error a
// terminal. Tables are written by the fixture's table() into one scratch file, which each call
// rewrites.
ChildResult runReport(std::vector<std::string> arguments, ChildOptions options = {}) {
    arguments.insert(arguments.begin(), test::chisqReportPath);
    options.environment.push_back("LC_ALL=C.UTF-8");
    return test::runChild(arguments, options);
}

// Gives each test its own scratch folder. table() always writes table.tbl, so a second call in one
// test replaces the first table.
class ChisqReportStatistics : public testing::Test {
  protected:
    std::string table(const std::string& bytes) {
        test::writeBytes(dir / "table.tbl", bytes);
        return (dir / "table.tbl").string();
    }

    test::ScratchDir dir;
};

// Passes when the gap is at most relative × |reference|, so a reference of 0 is matched only
// exactly. With 105/22 ≈ 4.7727 and 1e-15, the allowed gap is about 4.8e-15.
bool near(double actual, double reference, double relative) {
    return std::fabs(actual - reference) <= relative * std::fabs(reference);
}

// The worked example's statistic is 105 / 22, and with df = 2 the upper tail is exp(-x / 2).
TEST_F(ChisqReportStatistics, JsonOfTheWorkedExample) {
    // Standard error must be empty, and the whole of standard output must parse as one JSON
    // document.
    const ChildResult result = runReport({"--json", table(workedTableFile)});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const nlohmann::json json = nlohmann::json::parse(result.out);
    EXPECT_EQ(json["columns"], 3);
    EXPECT_EQ(json["rows"], 2);
    EXPECT_EQ(json["total"], 21);
    EXPECT_TRUE(near(json["pearson"]["statistic"].get<double>(), 105.0 / 22, 1e-15));
    EXPECT_EQ(json["pearson"]["df"], 2);
    // exp(-105/44) ≈ 0.09196, the same p-value the --stats text below prints.
    EXPECT_TRUE(near(json["pearson"]["p_value"].get<double>(), std::exp(-105.0 / 44), 1e-12));
    EXPECT_EQ(json["likelihood_ratio"]["df"], 2);
    // Both are null for this 2 × 3 table and present for the 2 × 2 table of the next test.
    EXPECT_TRUE(json["yates"].is_null());
    EXPECT_TRUE(json["fisher_exact"].is_null());
    // Every expected count is below 5. The largest is 11 × 8 / 21 ≈ 4.19, so all 6 cells are
    // counted.
    EXPECT_EQ(json["expected_below_5"], 6);
    // Row totals 10, 11; column totals 6, 7, 8.
    const int rowTotals[] = {10, 11};
    const int colTotals[] = {6, 7, 8};
    ASSERT_EQ(json["expected"].size(), 2u);
    ASSERT_EQ(json["adjusted_residuals"].size(), 2u);
    for (size_t r = 0; r < 2; ++r) {
        ASSERT_EQ(json["expected"][r].size(), 3u);
        ASSERT_EQ(json["adjusted_residuals"][r].size(), 3u);
        for (size_t c = 0; c < 3; ++c) {
            // Each expected count is row total × column total / 21. For example, row 0, column 0
            // is 10 × 6 / 21 ≈ 2.857.
            EXPECT_TRUE(near(json["expected"][r][c].get<double>(),
                             rowTotals[r] * colTotals[c] / 21.0, 1e-15));
        }
    }
    // The smallest expected count comes from the smallest totals: 10 × 6 = 60, over 21.
    EXPECT_TRUE(near(json["min_expected"].get<double>(), 60.0 / 21, 1e-15));
}

TEST_F(ChisqReportStatistics, JsonOfATwoByTwoTableFromStandardInput) {
    ChildOptions options;
    options.input = "2\r\n2\r\n3\r\n1\r\n1\r\n3\r\n"; // rows {3, 1} and {1, 3}
    // "-" reads the table from standard input, with the CRLF line ends of a table file.
    const ChildResult result = runReport({"--json", "-"}, options);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const nlohmann::json json = nlohmann::json::parse(result.out);
    // Every row and column total is 4, out of 8, so each expected count is 2 and each cell is 1
    // away: 4 × 1² / 2 = 2. Yates takes 0.5 off each deviation: 4 × 0.5² / 2 = 0.5. Both are
    // compared exactly, not with near().
    EXPECT_EQ(json["pearson"]["statistic"], 2.0);
    EXPECT_EQ(json["yates"]["statistic"], 0.5);
    EXPECT_EQ(json["yates"]["df"], 1);
    // R: fisher.test(rbind(c(3, 1), c(1, 3)))$p.value = 0.48571428571428582 (= 17 / 35).
    EXPECT_TRUE(near(json["fisher_exact"]["p_value"].get<double>(), 17.0 / 35, 1e-12));
    // Cramér's V here is sqrt(2 / (8 × 1)) = 0.5.
    EXPECT_EQ(json["cramers_v"], 0.5);
}

TEST_F(ChisqReportStatistics, StatsInJapanese) {
    const ChildResult result = runReport({"--stats", table(workedTableFile)});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // rfind(text, 0) == 0 checks that the output starts with the heading. The lines end in CRLF.
    EXPECT_EQ(result.out.rfind("独立性のカイ二乗検定：2 行 × 3 列、総度数 21\r\n", 0), 0u)
        << result.out;
    // 4.7727 is 105/22 and 0.09196 is exp(-105/44), as in the JSON test.
    EXPECT_NE(result.out.find("ピアソンのカイ二乗検定\r\n  統計量  4.7727\r\n  自由度  2\r\n"
                              "  p 値    0.09196\r\n"),
              std::string::npos)
        << result.out;
    // 6 of 6 cells, the same count as expected_below_5 in the JSON test, gives 100.0%.
    EXPECT_NE(result.out.find("注意：期待度数が 5 未満のセルが 6 個あります（全 6 セルの 100.0%）"),
              std::string::npos)
        << result.out;
    // The warning ends with how to ask for a p-value that needs no large counts.
    EXPECT_NE(result.out.find("粗くなります。\r\n--simulate B を付けると、B 個の無作為な表による"
                              "モンテカルロ法の p 値を求めます。\r\n"),
              std::string::npos)
        << result.out;
}

// The Monte-Carlo p-value of the worked example from 2000 tables and seed 3 is 212 / 2001 on
// every machine, whichever order the options come in.
TEST_F(ChisqReportStatistics, SimulationWithASeed) {
    const std::string name = table(workedTableFile);
    const ChildResult json = runReport({"--json", "--simulate", "2000", "--seed", "3", name});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    // 0.10594702648675662 is 212 / 2001, where 2001 is the 2000 replicates plus one. The block is
    // matched as bytes, key order included.
    EXPECT_NE(json.out.find(R"("monte_carlo":{"p_value":0.10594702648675662,"replicates":2000,)"
                            R"("seed":3}})"),
              std::string::npos)
        << json.out;
    // Putting --seed before --simulate must give byte-identical output.
    EXPECT_EQ(runReport({"--json", "--seed", "3", "--simulate", "2000", name}).out, json.out);
    const ChildResult stats = runReport({"--stats", "--simulate", "2000", "--seed", "3", name});
    ASSERT_EQ(stats.exitCode, 0) << stats.err;
    // --stats prints the same p-value rounded to 0.1059, followed by the table count and the seed.
    EXPECT_NE(stats.out.find("モンテカルロ法によるピアソンのカイ二乗検定\r\n  p 値    0.1059\r\n"
                             "  表の数  2000\r\n  シード  3\r\n"),
              std::string::npos)
        << stats.out;
    // With a simulated p-value, the --simulate B hint that follows the small-count warning is left
    // out.
    EXPECT_EQ(stats.out.find("--simulate B"), std::string::npos) << stats.out;
}

// Without --seed a seed is drawn and shown, and repeats the p-value when given back.
TEST_F(ChisqReportStatistics, SimulationShowsItsSeed) {
    const std::string name = table(workedTableFile);
    const ChildResult first = runReport({"--json", "--simulate", "500", name});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const nlohmann::json json = nlohmann::json::parse(first.out);
    // Without --seed, the JSON still carries a seed, which is read back as a 32-bit unsigned
    // value.
    const auto seed = json["monte_carlo"]["seed"].get<uint32_t>();
    const ChildResult again =
        runReport({"--json", "--simulate", "500", "--seed", std::to_string(seed), name});
    EXPECT_EQ(again.out, first.out);
}

// chisq-report with standard error a new pseudo-terminal and standard output a pipe: both
// streams' bytes, and how it ended.
ChildResult runReportOnATerminal(const std::vector<std::string>& arguments) {
    ChildResult result;
    // The master side is made with posix_openpt, grantpt and unlockpt. O_NOCTTY keeps it from
    // becoming the test's controlling terminal.
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0) {
        ADD_FAILURE() << "no pseudo-terminal";
        return result;
    }
    // The other side's name is copied before fork, since the child opens it by that name.
    const std::string side = ptsname(terminal);
    int output[2];
    if (pipe(output) != 0) {
        ADD_FAILURE() << "no pipe";
        return result;
    }
    const pid_t child = fork();
    if (child == 0) {
        // The child opens the terminal's other side as its standard error and the pipe's write end
        // as its standard output. Standard input stays the test's own.
        const int error = open(side.c_str(), O_RDWR | O_NOCTTY);
        if (error < 0 || dup2(error, STDERR_FILENO) < 0 || dup2(output[1], STDOUT_FILENO) < 0) {
            // 126 marks a failure to set up the streams and 127 a failed execv. Either one reaches
            // exitCode and fails the caller's exit-code check.
            _exit(126);
        }
        // The locale is set here because this path does not go through runReport.
        setenv("LC_ALL", "C.UTF-8", 1);
        std::vector<char*> argv{const_cast<char*>(test::chisqReportPath)};
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // The parent closes its copy of the write end, so the pipe reports its end once the child's
    // copies are closed.
    close(output[1]);
    // Both streams until each has ended: the terminal's with EIO once no one holds its other side.
    pollfd streams[2] = {{terminal, POLLIN, 0}, {output[0], POLLIN, 0}};
    std::string* into[2] = {&result.err, &result.out};
    int openStreams = 2;
    // Loops until both streams have ended, or until poll fails or sees nothing for 120 s.
    while (openStreams > 0 && poll(streams, 2, 120'000) > 0) {
        for (int i = 0; i < 2; ++i) {
            if (streams[i].fd >= 0 && streams[i].revents != 0) {
                char buffer[4096];
                // A read of 0 or an error marks the stream as ended. An fd of -1 makes poll ignore
                // it from then on. Index 0 is the terminal, which feeds result.err.
                const ssize_t got = read(streams[i].fd, buffer, sizeof buffer);
                if (got > 0) {
                    into[i]->append(buffer, size_t(got));
                } else {
                    streams[i].fd = -1;
                    --openStreams;
                }
            }
        }
    }
    close(terminal);
    close(output[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal is reported as -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// A simulation of more than half a second shows on a terminal how many tables are drawn, in a
// line rewritten in place and erased at the end; standard output holds the JSON alone, the
// same as with standard error not a terminal, where nothing is written to it.
TEST_F(ChisqReportStatistics, ProgressOnATerminal) {
    // A 10 × 10 table whose counts are 5 + (i × 29) mod 9, which runs 5, 7, 9, … within 5 to 13.
    // With 400000 draws, the test needs the run to last past half a second.
    std::string bytes = "10\r\n10\r\n";
    for (int i = 0; i < 100; ++i) {
        bytes += std::to_string(5 + (i * 29) % 9) + "\r\n";
    }
    const std::string name = table(bytes);
    const std::vector<std::string> arguments = {"--json", "--simulate", "400000",
                                                "--seed", "2",          name};
    const ChildResult terminal = runReportOnATerminal(arguments);
    ASSERT_EQ(terminal.exitCode, 0) << terminal.err;
    // Each update starts with a carriage return and ends with "%）", then ESC [K, which clears the
    // rest of the line.
    EXPECT_EQ(terminal.err.rfind("\rモンテカルロ法の表 ", 0), 0u) << terminal.err;
    EXPECT_NE(terminal.err.find(" / 400000 個（"), std::string::npos) << terminal.err;
    EXPECT_NE(terminal.err.find("%）\x1b[K\r"), std::string::npos) << terminal.err;
    ASSERT_GE(terminal.err.size(), 4u);
    // The last 4 bytes are a carriage return and ESC [K, which erase the progress line at the end.
    EXPECT_EQ(terminal.err.substr(terminal.err.size() - 4), "\r\x1b[K") << terminal.err;
    // The same run with standard error on a pipe writes nothing there, and its JSON matches the
    // terminal run's byte for byte.
    const ChildResult piped = runReport(arguments);
    ASSERT_EQ(piped.exitCode, 0) << piped.err;
    EXPECT_EQ(piped.err, "");
    EXPECT_EQ(terminal.out, piped.out);
    EXPECT_FALSE(nlohmann::json::parse(piped.out)["monte_carlo"].is_null());
}

// A JSON of about 8 MB through a pipe, written in pieces as it is formed.
TEST_F(ChisqReportStatistics, LargeJsonThroughAPipe) {
    // 300 × 300 = 90000 cells, with counts 1 + (i × 7919) mod 500, from 1 to 500.
    std::string bytes = "300\r\n300\r\n";
    for (int i = 0; i < 300 * 300; ++i) {
        bytes += std::to_string(1 + (i * 7919) % 500) + "\r\n";
    }
    const ChildResult result = runReport({"--json", table(bytes)});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // A final newline shows that the whole document arrived.
    ASSERT_EQ(result.out.back(), '\n');
    const nlohmann::json json = nlohmann::json::parse(result.out);
    EXPECT_EQ(json["expected"].size(), 300u);
    EXPECT_EQ(json["adjusted_residuals"][299].size(), 300u);
    EXPECT_TRUE(json["monte_carlo"].is_null());
}

// A table that both modes must refuse, with its exact line on standard error.
struct RefusalCase {
    const char* name;
    std::string table;
    std::string message; // one line of standard error, in UTF-8
};

// The plain report mode accepts an empty file, but both statistics modes refuse it with the
// invalid-operation message. A zero row or column gets the same message, and a negative count
// names its cell.
const RefusalCase refusalCases[] = {
    {"NegativeCountNamesTheCell", "2\r\n2\r\n4\r\n5\r\n-3\r\n6\r\n",
     "Error ===>  Cells[2,1] = -3\n"},
    {"ZeroRowIsTheReportsFault", "2\r\n2\r\n4\r\n0\r\n5\r\n0\r\n", "不正な浮動小数点数演算命令.\n"},
    {"ZeroColumnIsTheReportsFault", "2\r\n2\r\n0\r\n0\r\n5\r\n6\r\n",
     "不正な浮動小数点数演算命令.\n"},
    {"EmptyTableHasNothingToTest", "", "不正な浮動小数点数演算命令.\n"},
    {"BadCellAsInTheReport", "2\r\n1\r\n4\r\nabc\r\n", "Error ===>  Cells[2,1] = abc\n"},
    {"BadFileAsInTheReport", "three\r\n", "入力値が数値ではありません.\n"},
};

class ChisqReportStatisticsRefusal : public ChisqReportStatistics,
                                     public testing::WithParamInterface<RefusalCase> {};

TEST_P(ChisqReportStatisticsRefusal, MessageAndNothingWritten) {
    // Each case runs in both modes and must give exit 1, the message, and nothing on standard
    // output.
    for (const char* mode : {"--json", "--stats"}) {
        const ChildResult result = runReport({mode, table(GetParam().table)});
        EXPECT_EQ(result.exitCode, 1) << mode;
        EXPECT_EQ(result.err, GetParam().message) << mode;
        EXPECT_EQ(result.out, "") << mode;
    }
}

INSTANTIATE_TEST_SUITE_P(Tool, ChisqReportStatisticsRefusal, testing::ValuesIn(refusalCases),
                         test::CaseName());

TEST_F(ChisqReportStatistics, MissingTable) {
    for (const char* mode : {"--json", "--stats"}) {
        const ChildResult result = runReport({mode, (dir / "none.tbl").string()});
        EXPECT_EQ(result.exitCode, 1) << mode;
        EXPECT_EQ(result.err, "ファイルが見つかりません.\n") << mode;
        EXPECT_EQ(result.out, "") << mode;
    }
}

TEST_F(ChisqReportStatistics, NoStandardOutputIsCode105) {
    ChildOptions options;
    // closeStdout leaves the child without standard output, and each mode then reports I/O error
    // 105 with exit 1.
    options.closeStdout = true;
    for (const char* mode : {"--json", "--stats"}) {
        const ChildResult result = runReport({mode, table(workedTableFile)}, options);
        EXPECT_EQ(result.exitCode, 1) << mode;
        EXPECT_EQ(result.err, "I/O エラー (105)\n") << mode;
    }
}

struct UsageCase {
    const char* name;
    std::vector<std::string> arguments;
};

// Options must come before the table, --seed needs --simulate, and --simulate needs a mode.
// 4294967296 is 2^32, one past the largest value a uint32_t seed holds.
const UsageCase usageCases[] = {
    {"JsonWithoutTable", {"--json"}},
    {"StatsWithoutTable", {"--stats"}},
    {"JsonWithTwoNames", {"--json", "a.tbl", "b.txt"}},
    {"TwoModes", {"--json", "--stats"}},
    {"ModeAfterTable", {"a.tbl", "--json"}},
    {"SimulateWithoutNumber", {"--json", "--simulate", "a.tbl"}},
    {"SimulateZero", {"--json", "--simulate", "0", "a.tbl"}},
    {"SimulateNotANumber", {"--stats", "--simulate", "1e4", "a.tbl"}},
    {"SimulateNegative", {"--stats", "--simulate", "-5", "a.tbl"}},
    {"SimulateTooMany", {"--json", "--simulate", "1000000001", "a.tbl"}},
    {"SimulateTwice", {"--json", "--simulate", "10", "--simulate", "10", "a.tbl"}},
    {"SeedWithoutSimulate", {"--json", "--seed", "1", "a.tbl"}},
    {"SeedBeyond32Bits", {"--json", "--simulate", "10", "--seed", "4294967296", "a.tbl"}},
    {"SimulateForTheReport", {"--simulate", "10", "a.tbl"}},
    {"SimulateAfterTable", {"--json", "a.tbl", "--simulate", "10"}},
};

// No scratch folder is needed. Each case must give exit 2 although a.tbl does not exist, while a
// missing table gives exit 1, so the arguments are checked before any file is opened.
class ChisqReportStatisticsUsage : public testing::TestWithParam<UsageCase> {};

TEST_P(ChisqReportStatisticsUsage, UsageLineOnStandardError) {
    const ChildResult result = runReport(GetParam().arguments);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    // Mode errors print the same usage line as the plain report.
    EXPECT_EQ(result.err.rfind("usage: chisq-report TABLE [REPORT]", 0), 0u) << result.err;
}

INSTANTIATE_TEST_SUITE_P(Tool, ChisqReportStatisticsUsage, testing::ValuesIn(usageCases),
                         test::CaseName());

TEST(ChisqReportStatisticsHelp, ListsTheModes) {
    const ChildResult result = runReport({"--help"});
    EXPECT_EQ(result.exitCode, 0);
    // --help names all three forms on standard output.
    for (const char* mode : {"TABLE [REPORT]", "--json TABLE", "--stats TABLE"}) {
        EXPECT_NE(result.out.find(mode), std::string::npos) << mode << "\n" << result.out;
    }
}

} // namespace
} // namespace chisq
