// chisq-report as a user runs it: arguments in; exit code, standard streams and files out.

#include "support/build_paths.h"
#include "support/child_process.h"
#include "support/named_cases.h"
#include "support/scratch_files.h"
#include "support/worked_example.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace chisq {
namespace {

using test::PrintTo;

namespace fs = std::filesystem;
using test::ChildOptions;
using test::ChildResult;
using test::workedReport;
using test::workedTableFile;

// Runs chisq-report in its plain report mode as a child process and checks the exit code, both
// standard streams, the report file's bytes and the scratch folder's listing. Failure cases also
// require that an existing report stay untouched and that no new file appear. ChisqReportDenied
// reruns the program as an unprivileged user to get access-denied messages. ChisqReportShiftJis
// compiles a Shift_JIS locale once per suite to check that text and messages follow the locale
// while file names pass through as raw bytes. utf8Locale is the locale entry given to runs outside
// that suite.
const std::string utf8Locale = "LC_ALL=C.UTF-8";

// The options are taken by copy, so appending the locale leaves the caller's environment list
// unchanged.
ChildResult runReport(std::vector<std::string> arguments, ChildOptions options = {}) {
    arguments.insert(arguments.begin(), test::chisqReportPath);
    options.environment.push_back(utf8Locale);
    return test::runChild(arguments, options);
}

class ChisqReport : public testing::Test {
  protected:
    // Always the same file, table.tbl, which is why the listings expect only that name besides the
    // report.
    std::string table(const std::string& bytes) {
        test::writeBytes(dir / "table.tbl", bytes);
        return (dir / "table.tbl").string();
    }
    // Only a path: no report exists until the program writes one.
    std::string reportPath() const { return (dir / "report.txt").string(); }

    test::ScratchDir dir;
};

TEST_F(ChisqReport, WritesReportToStandardOutput) {
    const ChildResult result = runReport({table(workedTableFile)});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, workedReport);
    EXPECT_EQ(result.err, "");
}

TEST_F(ChisqReport, DashMeansStandardOutput) {
    // A report argument of "-" means standard output, and no file named "-" appears.
    const ChildResult result = runReport({table(workedTableFile), "-"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, workedReport);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"table.tbl"});
}

TEST_F(ChisqReport, WritesReportFile) {
    const ChildResult result = runReport({table(workedTableFile), reportPath()});
    EXPECT_EQ(result.exitCode, 0);
    // With a report file, both standard streams stay empty.
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(test::readBytes(reportPath()), workedReport);
}

TEST_F(ChisqReport, NonAsciiFileNames) {
    test::writeBytes(dir / "表.tbl", workedTableFile);
    const ChildResult result = runReport({(dir / "表.tbl").string(), (dir / "結果.txt").string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(test::readBytes(dir / "結果.txt"), workedReport);
}

TEST_F(ChisqReport, ShippedExampleGivesTheWorkedReport) {
    // The example table shipped in examplesDir gives the same report as workedTableFile.
    const ChildResult result = runReport({std::string(test::examplesDir) + "/worked.tbl"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, workedReport);
}

TEST_F(ChisqReport, ReplacesAnExistingReport) {
    // The old file is 4000 bytes, longer than the report. It must end up as exactly the report's
    // bytes, with no tail of the old content and no extra file in the folder.
    test::writeBytes(reportPath(), std::string(4000, '#'));
    EXPECT_EQ(runReport({table(workedTableFile), reportPath()}).exitCode, 0);
    EXPECT_EQ(test::readBytes(reportPath()), workedReport);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"report.txt", "table.tbl"}));
}

// The table is loaded as the window loads it: an empty file is the grid's corner alone.
TEST_F(ChisqReport, EmptyTableFile) {
    const ChildResult result = runReport({table("")});
    EXPECT_EQ(result.exitCode, 0);
    // This gives exit 0, chi square 0.00 and df = 1, while the --json and --stats modes refuse the
    // same empty file.
    EXPECT_EQ(result.out, "入力データ\r\n\r\ne = \r\n\r\nChi square =     0.00      df = 1\r\n");
}

struct FailureCase {
    const char* name;
    std::string table;
    std::string message; // one line of standard error, in UTF-8
};

// ZeroDivide's cells sum to 1 + 0 + 0 − 1 = 0 without all being 0, and its message is division by
// zero, not the invalid operation of the all-zero table. 5000 × 5000 = 25000000 data cells is more
// than the 10000000 the message allows.
const FailureCase failureCases[] = {
    {"BadCellIsNamedWithoutFullStop", "2\r\n1\r\n4\r\nabc\r\n", "Error ===>  Cells[2,1] = abc\n"},
    {"BlankCellMessageEndsInTwoSpaces", "1\r\n1\r\n\r\n", "Error ===>  Cells[1,1] = \n"},
    {"ZeroTotalIsInvalidOperation", "2\r\n1\r\n0\r\n0\r\n", "不正な浮動小数点数演算命令.\n"},
    {"ZeroDivide", "2\r\n2\r\n1\r\n0\r\n0\r\n-1\r\n", "0 による浮動小数点数除算.\n"},
    {"WordForACount", "three\r\n", "入力値が数値ではありません.\n"},
    {"TooManyColumnsForTheGrid", "200000000\r\n1\r\n", "グリッドが大きすぎます.\n"},
    {"TooManyCells", "5000\r\n5000\r\n", "表が大きすぎます（データセルは 10000000 個まで）.\n"},
};

class ChisqReportFailure : public ChisqReport, public testing::WithParamInterface<FailureCase> {};

// An old report must survive a failed run byte for byte, so nothing may truncate it before the
// table has been read without error.
TEST_P(ChisqReportFailure, MessageOnStandardErrorAndExistingReportKept) {
    const FailureCase& c = GetParam();
    test::writeBytes(reportPath(), "old report\r\n");
    const ChildResult result = runReport({table(c.table), reportPath()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, c.message);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(test::readBytes(reportPath()), "old report\r\n");
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"report.txt", "table.tbl"}));
}

// Without an old report, a failure leaves only the table in the folder.
TEST_P(ChisqReportFailure, NoReportCreated) {
    const FailureCase& c = GetParam();
    const ChildResult result = runReport({table(c.table), reportPath()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, c.message);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"table.tbl"});
}

INSTANTIATE_TEST_SUITE_P(Tool, ChisqReportFailure, testing::ValuesIn(failureCases),
                         test::CaseName());

TEST_F(ChisqReport, MissingTable) {
    const ChildResult result = runReport({(dir / "none.tbl").string(), reportPath()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "ファイルが見つかりません.\n");
    // No table was written, and no report is created when the table is missing.
    EXPECT_TRUE(dir.entries().empty());
}

TEST_F(ChisqReport, MissingReportFolder) {
    const ChildResult result = runReport({table(workedTableFile), (dir / "no" / "r.txt").string()});
    EXPECT_EQ(result.exitCode, 1);
    // The message must start with 不正なファイル名 and be a single line. Its full form is checked in the
    // Shift_JIS suite.
    EXPECT_EQ(result.err.rfind("不正なファイル名", 0), 0u) << result.err;
    EXPECT_EQ(result.err.back(), '\n');
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1);
}

TEST_F(ChisqReport, NoStandardOutputIsCode105) {
    ChildOptions options;
    options.closeStdout = true;
    const ChildResult result = runReport({table(workedTableFile)}, options);
    EXPECT_EQ(result.exitCode, 1);
    // ")" is below ".", so no full stop follows.
    EXPECT_EQ(result.err, "I/O エラー (105)\n");
}

// The denied-access tests need a user whom the file modes stop; root is not one, so as root
// the program runs as nobody.
class ChisqReportDenied : public ChisqReport {
  protected:
    // Folder mode 755 lets others enter and read but not create files. The probe runs
    // /usr/bin/test as the unprivileged user to check that it can run the program and read a file
    // in the folder. If it cannot, every test of this fixture is skipped. The probe is then
    // removed so that listings hold only the tests' files.
    void SetUp() override {
        // Let nobody reach the folder and read the table.
        fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read |
                                        fs::perms::others_exec);
        // A build or a temporary folder inside a private folder is out of nobody's reach.
        test::writeBytes(dir / "probe", "");
        if (runAsNobody({"/usr/bin/test", "-x", test::chisqReportPath, "-a", "-r",
                         (dir / "probe").string()})
                .exitCode != 0) {
            GTEST_SKIP() << "an unprivileged user cannot reach the program or the scratch folder";
        }
        fs::remove(dir / "probe");
    }

    static ChildResult runAsNobody(const std::vector<std::string>& command) {
        std::vector<std::string> full;
        // Only as root does setpriv switch to uid and gid 65534 with no supplementary groups. Any
        // other user runs the command unchanged, since file modes already stop it.
        if (geteuid() == 0) {
            full = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        }
        full.insert(full.end(), command.begin(), command.end());
        ChildOptions options;
        // Replaces the environment list with the locale alone.
        options.environment = {utf8Locale};
        return test::runChild(full, options);
    }

    ChildResult runDenied(const std::vector<std::string>& arguments) {
        std::vector<std::string> command{test::chisqReportPath};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return runAsNobody(command);
    }
};

TEST_F(ChisqReportDenied, FolderNotWritable) {
    // The folder is not writable by others, so creating the report fails and nothing is left
    // behind.
    const ChildResult result = runDenied({table(workedTableFile), reportPath()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "ファイルへのアクセスが拒否されました.\n");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"table.tbl"});
}

TEST_F(ChisqReportDenied, ReadOnlyReportKept) {
    // The folder is open to all and the report has mode 444. The folder would allow the file to be
    // removed and recreated, but the report must keep its bytes and no other file may appear.
    fs::permissions(dir.path(), fs::perms::all);
    test::writeBytes(reportPath(), "read only\r\n");
    fs::permissions(reportPath(),
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const ChildResult result = runDenied({table(workedTableFile), reportPath()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "ファイルへのアクセスが拒否されました.\n");
    EXPECT_EQ(test::readBytes(reportPath()), "read only\r\n");
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"report.txt", "table.tbl"}));
}

TEST_F(ChisqReportDenied, UnreadableTable) {
    const std::string path = table(workedTableFile);
    // Mode 600 keeps the table from anyone but its owner.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    const ChildResult result = runDenied({path, reportPath()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "ファイルへのアクセスが拒否されました.\n");
}

struct UsageCase {
    const char* name;
    std::vector<std::string> arguments;
};

// --help and --version must stand alone.
const UsageCase usageCases[] = {
    {"NoArguments", {}},
    {"ThreeArguments", {"a.tbl", "b.txt", "c"}},
    {"UnknownOption", {"-x", "a.tbl"}},
    {"OptionAsReport", {"a.tbl", "--output"}},
    {"HelpWithOtherArguments", {"--help", "a.tbl"}},
    {"VersionWithOtherArguments", {"--version", "a.tbl"}},
};

class ChisqReportUsage : public testing::TestWithParam<UsageCase> {};

TEST_P(ChisqReportUsage, UsageLineOnStandardError) {
    const ChildResult result = runReport(GetParam().arguments);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.rfind("usage: chisq-report TABLE [REPORT]", 0), 0u) << result.err;
    // The usage line must be the only line on standard error.
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1);
}

INSTANTIATE_TEST_SUITE_P(Tool, ChisqReportUsage, testing::ValuesIn(usageCases), test::CaseName());

TEST(ChisqReportHelp, UsageOnStandardOutput) {
    const ChildResult result = runReport({"--help"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out.rfind("usage: chisq-report TABLE [REPORT]", 0), 0u) << result.out;
    EXPECT_EQ(result.err, "");
}

TEST(ChisqReportVersion, ProjectVersionOnStandardOutput) {
    const ChildResult result = runReport({"--version"});
    EXPECT_EQ(result.exitCode, 0);
    // CHISQ_VERSION is a string literal joined to the surrounding text at compile time.
    EXPECT_EQ(result.out, "chisq-report " CHISQ_VERSION "\n");
    EXPECT_EQ(result.err, "");
}

// A Shift_JIS locale made for the test: output and messages follow the locale's code page.
class ChisqReportShiftJis : public ChisqReport {
  protected:
    // localedef compiles ja_JP with the SHIFT_JIS character map into a scratch folder. -c writes
    // it despite warnings, so success is judged by whether the LC_CTYPE file exists, not by the
    // exit code. The folder lives on the heap so it lasts across the suite's tests, and it is
    // deleted in TearDownTestSuite.
    static void SetUpTestSuite() {
        locales_ = new test::ScratchDir;
        test::runChild({"/usr/bin/localedef", "-c", "-f", "SHIFT_JIS", "-i", "ja_JP",
                        ((*locales_) / "ja_JP.SJIS").string()});
        available_ = fs::exists((*locales_) / "ja_JP.SJIS" / "LC_CTYPE");
    }
    static void TearDownTestSuite() { delete locales_; }

    // Without the locale, every test of the suite is skipped.
    void SetUp() override {
        if (!available_) {
            GTEST_SKIP() << "localedef cannot make a Shift_JIS locale here";
        }
    }

    ChildResult runInShiftJis(const std::vector<std::string>& arguments) {
        std::vector<std::string> command{test::chisqReportPath};
        command.insert(command.end(), arguments.begin(), arguments.end());
        ChildOptions options;
        // LOCPATH points the C library at the scratch locales. The environment list is replaced,
        // not appended to, so runReport's C.UTF-8 entry is absent.
        options.environment = {"LC_ALL=ja_JP.SJIS", "LOCPATH=" + locales_->path().string()};
        return test::runChild(command, options);
    }

    static inline test::ScratchDir* locales_ = nullptr;
    static inline bool available_ = false;
};

TEST_F(ChisqReportShiftJis, ReportInShiftJis) {
    const ChildResult result = runInShiftJis({table(workedTableFile)});
    EXPECT_EQ(result.exitCode, 0);
    // Only the first line differs in encoding: it is 12 bytes here against 17 in the UTF-8 report.
    // From there on the bytes are the same.
    EXPECT_EQ(result.out.substr(0, 12), "\x93\xfc\x97\xcd\x83\x66\x81\x5b\x83\x5e\r\n");
    EXPECT_EQ(result.out.substr(12), workedReport.substr(17));
}

// File names stay the bytes the file system holds, whatever the locale's code page.
TEST_F(ChisqReportShiftJis, FileNamesAreNotConverted) {
    test::writeBytes(dir / "表.tbl", workedTableFile);
    // The table's name is given in UTF-8 bytes while the locale is Shift_JIS, and the file is
    // still found.
    const ChildResult result = runInShiftJis({(dir / "表.tbl").string(), reportPath()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(test::readBytes(reportPath()).substr(12), workedReport.substr(17));
}

// The statistics' text is the UTF-8 run's text in CP932, byte for byte.
TEST_F(ChisqReportShiftJis, StatsInShiftJis) {
    const std::string path = table(workedTableFile);
    const ChildResult utf8 = runReport({"--stats", path});
    const ChildResult sjis = runInShiftJis({"--stats", path});
    ASSERT_EQ(utf8.exitCode, 0) << utf8.err;
    ASSERT_EQ(sjis.exitCode, 0) << sjis.err;
    // iconv converts the UTF-8 run's text to CP932. Checking that the conversion changed the text
    // keeps the comparison from passing on ASCII alone.
    const ChildResult converted = test::runChild({"/usr/bin/iconv", "-f", "UTF-8", "-t", "CP932"},
                                                 ChildOptions{{}, utf8.out, false});
    ASSERT_EQ(converted.exitCode, 0) << converted.err;
    EXPECT_NE(converted.out, utf8.out);
    EXPECT_EQ(sjis.out, converted.out);
}

// Names in the locale's own bytes, with 5C (the second byte of 表) inside a character: the table
// is found and the report gets exactly the name given.
TEST_F(ChisqReportShiftJis, ShiftJisNamesReachTheirFiles) {
    const std::string tableName = "\x95\x5c.tbl";          // 表.tbl
    const std::string reportName = "\x8c\x8b\x89\xca.txt"; // 結果.txt
    test::writeBytes(dir / tableName, workedTableFile);
    const ChildResult result =
        runInShiftJis({(dir / tableName).string(), (dir / reportName).string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // Exactly these two names must appear, so no name was converted or cut at the 5C byte.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{reportName, tableName}));
    EXPECT_EQ(test::readBytes(dir / reportName).substr(12), workedReport.substr(17));
}

// The name in a message is the name given, in the locale's code page.
TEST_F(ChisqReportShiftJis, ShiftJisNameInAMessage) {
    const std::string missingFolder = (dir / "\x95\x5c").string();
    const ChildResult result =
        runInShiftJis({table(workedTableFile), missingFolder + "/\x8c\x8b\x89\xca.txt"});
    EXPECT_EQ(result.exitCode, 1);
    // The message must be a fixed text in the locale's code page, then " - ", then the path
    // exactly as given, then a full stop before the newline.
    EXPECT_EQ(result.err, "\x95\x73\x90\xb3\x82\xc8\x83\x74\x83\x40\x83\x43\x83\x8b\x96\xbc - " +
                              missingFolder + "/\x8c\x8b\x89\xca.txt.\n");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"table.tbl"});
}

TEST_F(ChisqReportShiftJis, MessageInShiftJis) {
    // The bad cell's bytes must be echoed in the message unchanged.
    const ChildResult result = runInShiftJis({table("2\r\n1\r\n1\r\n\x83\x4a\r\n")});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "Error ===>  Cells[2,1] = \x83\x4a\n");
}

// Bytes that are no text in the locale's code page still name a file.
TEST_F(ChisqReport, NamesThatAreNotUtf8ReachTheirFiles) {
    const std::string tableName = "\xff\xfe.tbl";
    const std::string reportName = "r\x80\xe5.txt";
    test::writeBytes(dir / tableName, workedTableFile);
    // Bytes that are not valid UTF-8 under C.UTF-8 still name both the table and the report.
    const ChildResult result = runReport({(dir / tableName).string(), (dir / reportName).string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{reportName, tableName}));
    EXPECT_EQ(test::readBytes(dir / reportName), workedReport);
}

// A parent may leave standard input and output non-blocking: an empty input and a full output
// are waited for.
TEST_F(ChisqReport, NonBlockingStandardStreamsAreWaitedFor) {
    // A 100 × 100 table with counts i mod 97 + 1, from 1 to 97. The reference run reads it from a
    // file. The second run reads the same bytes from non-blocking standard input, writes to
    // non-blocking output, and must match the reference.
    std::string tableFile = "100\r\n100\r\n";
    for (int i = 0; i < 100 * 100; ++i) {
        tableFile += std::to_string(i % 97 + 1) + "\r\n";
    }
    const ChildResult reference = runReport({table(tableFile)});
    ASSERT_EQ(reference.exitCode, 0) << reference.err;
    ChildOptions options;
    options.input = tableFile;
    options.nonBlockingStreams = true;
    const ChildResult result = runReport({"-"}, options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    // Compared with == so that a mismatch does not print both large outputs.
    EXPECT_TRUE(result.out == reference.out);
}

TEST_F(ChisqReport, TableFromStandardInput) {
    ChildOptions options;
    options.input = workedTableFile;
    // A table read from standard input can go to a report file.
    const ChildResult result = runReport({"-", reportPath()}, options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(test::readBytes(reportPath()), workedReport);
}

} // namespace
} // namespace chisq
