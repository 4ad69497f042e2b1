// Real failures of the system, without the call seam: a full disk, a file size limit reached
// part-way, a read-only target or folder, a missing folder, a folder as target, a file locked by
// another copy of the program, an unreadable table file, a folder or a FIFO as table file. Each
// shows its message and keeps the files and the grid as they were, and the next command works.

#include "files/report.h"
#include "files/table_file.h"
#include "support/another_copy.h"
#include "support/as_nobody.h"
#include "support/child_process.h"
#include "support/expected_error.h"
#include "support/grid_snapshot.h"
#include "support/grid_text.h"
#include "support/named_cases.h"
#include "support/scratch_files.h"
#include "table/count_rule.h"
#include "table/grid.h"
#include "textio/code_page.h"
#include "textio/text_file.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace chisq {
namespace {

using test::Failure;
using test::failureOf;
using test::Rows;

const std::string oldBytes = "1\r\n1\r\nold\r\n";
const std::string tableBytes = "2\r\n1\r\n10\r\n20\r\n";
constexpr int32_t labelWidth = 64;

class RealFaults : public testing::Test {
  protected:
    std::u16string name(const std::string& file) const { return test::u16path(dir / file); }

    void save(const std::string& file) { saveTable(grid, name(file), utf8); }
    void report(const std::string& file) { writeReport(counts(), name(file), utf8); }
    void load(const std::string& file) { loadTable(grid, name(file), labelWidth, utf8); }

    CountTable counts() const {
        CountTable table;
        EXPECT_FALSE(readCounts(grid, table).has_value());
        return table;
    }

    // The table file the grid saves to, and that a load of it gives back.
    std::string savedBytes() const {
        test::ScratchDir elsewhere;
        saveTable(grid, test::u16path(elsewhere / "t.txt"), utf8);
        return test::readBytes(elsewhere / "t.txt");
    }

    // The next save and load work after a failure.
    void expectNextCommandsWork() {
        const test::GridSnapshot before(grid);
        save("next.txt");
        EXPECT_EQ(test::readBytes(dir / "next.txt"), savedBytes());
        load("next.txt");
        EXPECT_EQ(test::GridSnapshot(grid), before);
        std::filesystem::remove(dir / "next.txt");
    }

    // Lets the user nobody into the folder, for the tests that run as nobody.
    void openToEveryone() const {
        std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    }

    const CodePage utf8{"UTF-8"};
    test::ScratchDir dir;
    Grid grid = test::gridWithRows(Rows(8, {u"123", u"4567", u"89"}));
};

const std::u16string diskFullMessage = u"I/O エラー (112)";
const std::u16string accessDeniedMessage = u"ファイルへのアクセスが拒否されました";
const std::u16string sharingMessage = u"I/O エラー (32)";

TEST_F(RealFaults, FullDeviceFailsSaveAndReport) {
    const Failure diskFull{112, diskFullMessage};
    EXPECT_EQ(failureOf([&] { saveTable(grid, u"/dev/full", utf8); }), diskFull);
    EXPECT_EQ(failureOf([&] { writeReport(counts(), u"/dev/full", utf8); }), diskFull);
    expectNextCommandsWork();
}

// A file size limit reached mid-write must fail the write, not end the program with SIGXFSZ.
TEST_F(RealFaults, FileSizeLimitKeepsTheOldFile) {
    test::writeBytes(dir / "table.txt", oldBytes);
    test::writeBytes(dir / "report.txt", oldBytes);
    const test::ChildResult end = test::runInChild([&] {
        const rlimit limit{64, RLIM_INFINITY};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            return 10;
        }
        const Failure tooLarge{223, u"I/O エラー (223)"};
        if (failureOf([&] { save("table.txt"); }) != tooLarge) {
            return 1;
        }
        if (failureOf([&] { report("report.txt"); }) != tooLarge) {
            return 2;
        }
        return 0;
    });
    EXPECT_EQ(end.describe(), "exit status 0");
    EXPECT_EQ(test::readBytes(dir / "table.txt"), oldBytes);
    EXPECT_EQ(test::readBytes(dir / "report.txt"), oldBytes);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"report.txt", "table.txt"}));
    expectNextCommandsWork();
}

TEST_F(RealFaults, MissingFolderIsCode3) {
    const std::u16string target = name("missing/table.txt");
    const Failure missingFolder{3, u"不正なファイル名 - " + target};
    EXPECT_EQ(failureOf([&] { saveTable(grid, target, utf8); }), missingFolder);
    EXPECT_EQ(failureOf([&] { writeReport(counts(), target, utf8); }), missingFolder);
    const test::GridSnapshot before(grid);
    EXPECT_EQ(failureOf([&] { loadTable(grid, target, labelWidth, utf8); }), missingFolder);
    EXPECT_EQ(test::GridSnapshot(grid), before);
    EXPECT_TRUE(dir.entries().empty());
    expectNextCommandsWork();
}

TEST_F(RealFaults, FolderAsTargetOrTableFile) {
    std::filesystem::create_directory(dir / "folder");
    const Failure denied{5, accessDeniedMessage};
    EXPECT_EQ(failureOf([&] { save("folder"); }), denied);
    EXPECT_EQ(failureOf([&] { report("folder"); }), denied);
    const test::GridSnapshot before(grid);
    EXPECT_EQ(failureOf([&] { load("folder"); }), denied);
    EXPECT_EQ(test::GridSnapshot(grid), before);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"folder"});
    EXPECT_TRUE(std::filesystem::is_empty(dir / "folder"));
    expectNextCommandsWork();
}

// Another copy of the program holds the file: one that reads it keeps saves and reports out, one
// that writes it keeps loads out.
TEST_F(RealFaults, FileLockedByAnotherCopy) {
    test::writeBytes(dir / "table.txt", tableBytes);
    const Failure inUse{32, sharingMessage};
    {
        const test::AnotherCopy reader(name("table.txt"), test::AnotherCopy::Holds::Reading);
        ASSERT_TRUE(reader.opened());
        EXPECT_EQ(failureOf([&] { save("table.txt"); }), inUse);
        EXPECT_EQ(failureOf([&] { report("table.txt"); }), inUse);
    }
    EXPECT_EQ(test::readBytes(dir / "table.txt"), tableBytes);
    {
        const test::AnotherCopy writer(name("table.txt"), test::AnotherCopy::Holds::Writing);
        ASSERT_TRUE(writer.opened());
        const test::GridSnapshot before(grid);
        EXPECT_EQ(failureOf([&] { load("table.txt"); }), inUse);
        EXPECT_EQ(test::GridSnapshot(grid), before);
    }
    EXPECT_EQ(test::readBytes(dir / "table.txt"), tableBytes);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"table.txt"});
    expectNextCommandsWork();
}

// Permissions bind only an unprivileged user, so these run as nobody.
struct PermissionCase {
    std::string name;
    std::filesystem::perms folder;
    std::filesystem::perms file;
    std::string target; // saved and reported to: the existing table.txt or a new file
};

const std::filesystem::perms readOnlyFolder =
    std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
    std::filesystem::perms::others_read | std::filesystem::perms::others_exec;

const PermissionCase permissionCases[] = {
    {"ReadOnlyTarget", std::filesystem::perms::all,
     std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
         std::filesystem::perms::others_read,
     "table.txt"},
    {"ReadOnlyFolder", readOnlyFolder, std::filesystem::perms::all, "new.txt"},
};

class PermissionFaults : public RealFaults, public testing::WithParamInterface<PermissionCase> {};

TEST_P(PermissionFaults, SaveAndReportAreDeniedAndKeepTheFile) {
    test::writeBytes(dir / "table.txt", oldBytes);
    std::filesystem::permissions(dir / "table.txt", GetParam().file);
    std::filesystem::permissions(dir.path(), GetParam().folder);
    const std::optional<int> result = test::runAsNobody([&] {
        const Failure denied{5, accessDeniedMessage};
        return (failureOf([&] { save(GetParam().target); }) == denied ? 0 : 1) |
               (failureOf([&] { report(GetParam().target); }) == denied ? 0 : 2);
    });
    if (!result) {
        GTEST_SKIP() << "cannot run as an unprivileged user";
    }
    EXPECT_EQ(*result, 0);
    EXPECT_EQ(test::readBytes(dir / "table.txt"), oldBytes);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"table.txt"});
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
    expectNextCommandsWork();
}

INSTANTIATE_TEST_SUITE_P(Reliability, PermissionFaults, testing::ValuesIn(permissionCases),
                         test::CaseName());

// A folder that takes no new file does not stop a writable file in it from being written in
// place, as an in-place open would; save and report then write it in place once it is locked.
TEST_F(RealFaults, ReadOnlyFolderWritesAWritableTargetInPlace) {
    test::ScratchDir elsewhere;
    writeReport(counts(), test::u16path(elsewhere / "report.txt"), utf8);
    const std::string reportBytes = test::readBytes(elsewhere / "report.txt");
    for (const char* file : {"table.txt", "report.txt"}) {
        test::writeBytes(dir / file, oldBytes);
        std::filesystem::permissions(dir / file, std::filesystem::perms::all);
    }
    std::filesystem::permissions(dir.path(), readOnlyFolder);
    const std::optional<int> result = test::runAsNobody([&] {
        return (failureOf([&] { save("table.txt"); }) ? 1 : 0) |
               (failureOf([&] { report("report.txt"); }) ? 2 : 0);
    });
    if (!result) {
        GTEST_SKIP() << "cannot run as an unprivileged user";
    }
    EXPECT_EQ(*result, 0);
    EXPECT_EQ(test::readBytes(dir / "table.txt"), savedBytes());
    EXPECT_EQ(test::readBytes(dir / "report.txt"), reportBytes);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"report.txt", "table.txt"}));
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
    expectNextCommandsWork();
}

TEST_F(RealFaults, UnreadableTableFileIsDenied) {
    test::writeBytes(dir / "table.txt", tableBytes);
    std::filesystem::permissions(dir / "table.txt", std::filesystem::perms::none);
    openToEveryone();
    const std::optional<int> result = test::runAsNobody([&] {
        const test::GridSnapshot before(grid);
        const bool denied =
            failureOf([&] { load("table.txt"); }) == Failure{5, accessDeniedMessage};
        return denied && test::GridSnapshot(grid) == before ? 0 : 1;
    });
    if (!result) {
        GTEST_SKIP() << "cannot run as an unprivileged user";
    }
    EXPECT_EQ(*result, 0);
    expectNextCommandsWork();
}

// A FIFO that nobody writes reads as an empty file, and one that nobody reads cannot be written;
// neither may stall the program.
TEST_F(RealFaults, FifoWithoutPeerDoesNotStall) {
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    const test::ChildResult loadEnd = test::runInChild(
        [&] {
            test::writeBytes(dir / "empty.txt", "");
            Grid emptyFileLoaded = grid;
            loadTable(emptyFileLoaded, name("empty.txt"), labelWidth, utf8);
            return !failureOf([&] { load("fifo"); }) &&
                           test::GridSnapshot(grid) == test::GridSnapshot(emptyFileLoaded)
                       ? 0
                       : 1;
        },
        5);
    EXPECT_EQ(loadEnd.describe(), "exit status 0");
    const test::ChildResult saveEnd = test::runInChild(
        [&] {
            const Failure noReader{1167, u"I/O エラー (1167)"};
            return failureOf([&] { save("fifo"); }) == noReader &&
                           failureOf([&] { report("fifo"); }) == noReader
                       ? 0
                       : 1;
        },
        5);
    EXPECT_EQ(saveEnd.describe(), "exit status 0");
    expectNextCommandsWork();
}

} // namespace
} // namespace chisq
