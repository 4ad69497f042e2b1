// Saves and reports as an attacker and bad luck meet them: links that another user planted, the
// new file watched by another user while it is written, a file of another kind swapped in for
// the target (once, or by another user in a loop), files of other users in sticky folders, access
// lists and extended attributes, failures and kills part-way on every path a target can be written
// by, and a disk that fills. The target keeps its bytes through each, nothing is left behind,
// nobody is let in, and the next command works.

#include "files/report.h"
#include "files/table_file.h"
#include "support/as_nobody.h"
#include "support/child_process.h"
#include "support/expected_error.h"
#include "support/grid_text.h"
#include "support/named_cases.h"
#include "support/progress_recorder.h"
#include "support/scratch_files.h"
#include "support/small_tmpfs.h"
#include "table/count_rule.h"
#include "table/grid.h"
#include "table/progress.h"
#include "textio/code_page.h"
#include "textio/os_calls.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace chisq {
namespace {

using test::Failure;
using test::failureOf;
using test::Rows;
namespace fs = std::filesystem;

const std::string oldBytes = "1\r\n1\r\nold\r\n";
const std::string secretBytes = "root's own\r\n";
const CodePage utf8{"UTF-8"};
// 6000 cells: enough for the progress to be heard part-way.
const Rows manyRows(2000, {u"123", u"4567", u"89"});

const Failure accessDenied{5, u"ファイルへのアクセスが拒否されました"};

void save(const fs::path& target, const Rows& rows = manyRows,
          ProgressReporter* progress = nullptr) {
    saveTable(test::gridWithRows(rows), test::u16path(target), utf8, progress);
}

void report(const fs::path& target, const Rows& rows = manyRows,
            ProgressReporter* progress = nullptr) {
    CountTable table;
    EXPECT_FALSE(readCounts(test::gridWithRows(rows), table).has_value());
    writeReport(table, test::u16path(target), utf8, progress);
}

// What a command writes when nothing goes wrong.
std::string referenceBytes(void (*command)(const fs::path&, const Rows&, ProgressReporter*)) {
    test::ScratchDir elsewhere;
    command(elsewhere / "reference.txt", manyRows, nullptr);
    return test::readBytes(elsewhere / "reference.txt");
}

// Runs an action at the first progress report, part-way through the command.
class PartWay : public ProgressReporter {
  public:
    explicit PartWay(std::function<void()> action) : action_(std::move(action)) {}
    void progressed(int64_t, int64_t) override {
        if (action_) {
            std::exchange(action_, nullptr)();
        }
    }

  private:
    std::function<void()> action_;
};

struct stat statOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info;
}

// Links another user planted ------------------------------------------------------------------

// A link, who makes it, and where it points; "@" stands for the folder outside the sticky one.
struct Planted {
    std::string name;
    std::string text;
    bool byNobody;
};

struct LinkCase {
    std::string name;
    std::vector<Planted> links;
    std::string written; // in the sticky folder
};

const LinkCase refusedLinks[] = {
    {"LinkToAnExistingFile", {{"r.txt", "@/secret.txt", true}}, "r.txt"},
    {"DanglingLink", {{"d.txt", "@/made.txt", true}}, "d.txt"},
    {"LinkAsAFolderOfThePath", {{"sub", "@", true}}, "sub/secret.txt"},
    {"SecondLinkOfAChain",
     {{"r.txt", "@/secret.txt", true}, {"own.txt", "r.txt", false}},
     "own.txt"},
};

// Root writes through links in a sticky world-writable folder, as /tmp is, that another user
// planted: neither the file they point to nor a new one is touched, whatever the system's
// protected_symlinks setting says.
class PlantedLinks : public testing::TestWithParam<LinkCase> {
  protected:
    void SetUp() override {
        fs::permissions(sticky.path(), fs::perms::all | fs::perms::sticky_bit);
        test::writeBytes(outside / "secret.txt", secretBytes);
        fs::permissions(outside / "secret.txt", fs::perms::owner_read | fs::perms::owner_write);
    }

    // Makes the link as its owner; false when nobody cannot be used.
    bool plant(const Planted& link) const {
        std::string text = link.text;
        if (text.front() == '@') {
            text = outside.path().string() + text.substr(1);
        }
        const fs::path at = sticky / link.name;
        const auto make = [&] { return ::symlink(text.c_str(), at.c_str()) == 0 ? 0 : 1; };
        if (!link.byNobody) {
            return make() == 0;
        }
        const std::optional<int> made = test::runAsNobody(make);
        return made && *made == 0;
    }

    test::ScratchDir sticky;
    test::ScratchDir outside;
};

TEST_P(PlantedLinks, AreRefusedAndNothingIsTouched) {
    for (const Planted& link : GetParam().links) {
        if (!plant(link)) {
            GTEST_SKIP() << "cannot plant a link as an unprivileged user";
        }
    }
    const std::vector<std::string> stickyBefore = sticky.entries();
    const fs::path written = sticky / GetParam().written;
    EXPECT_EQ(failureOf([&] { save(written); }), accessDenied);
    EXPECT_EQ(failureOf([&] { report(written); }), accessDenied);
    EXPECT_EQ(test::readBytes(outside / "secret.txt"), secretBytes);
    EXPECT_EQ(outside.entries(), std::vector<std::string>{"secret.txt"});
    EXPECT_EQ(sticky.entries(), stickyBefore);
    for (const Planted& link : GetParam().links) {
        EXPECT_TRUE(fs::is_symlink(sticky / link.name)) << link.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Reliability, PlantedLinks, testing::ValuesIn(refusedLinks),
                         test::CaseName());

// The links the kernel's rule follows are followed: the caller's own, and in a sticky folder that
// another user owns, that user's.
TEST(PlantedLinksAllowed, OwnLinksAndLinksOfTheFolderOwnerAreFollowed) {
    test::ScratchDir sticky;
    test::ScratchDir outside;
    fs::permissions(sticky.path(), fs::perms::all | fs::perms::sticky_bit);
    ASSERT_EQ(::symlink((outside / "mine.txt").c_str(), (sticky / "own.txt").c_str()), 0);
    save(sticky / "own.txt");
    EXPECT_EQ(test::readBytes(outside / "mine.txt"), referenceBytes(save));

    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a folder to another user";
    }
    const fs::path theirs = sticky / "theirs";
    fs::create_directory(theirs);
    ASSERT_EQ(::chown(theirs.c_str(), test::nobodyUser, test::nobodyGroup), 0);
    fs::permissions(theirs, fs::perms::all | fs::perms::sticky_bit);
    const std::optional<int> planted = test::runAsNobody(
        [&] { return ::symlink((outside / "theirs.txt").c_str(), (theirs / "link.txt").c_str()); });
    if (!planted) {
        GTEST_SKIP() << "cannot plant a link as an unprivileged user";
    }
    ASSERT_EQ(*planted, 0);
    report(theirs / "link.txt");
    EXPECT_EQ(test::readBytes(outside / "theirs.txt"), referenceBytes(report));
    EXPECT_TRUE(fs::is_symlink(theirs / "link.txt"));
}

// The new file, seen by another user --------------------------------------------------------

// Whether another user can open any entry of the folder but the target: 0 when it can open none,
// -1 when nobody cannot be used.
int openedByNobody(const fs::path& folder, const std::string& target) {
    const std::optional<int> opened = test::runAsNobody([&] {
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path().filename() == target) {
                continue;
            }
            const int fd = ::open(entry.path().c_str(), O_RDONLY | O_NONBLOCK);
            if (fd >= 0) {
                ::close(fd);
                return 1;
            }
        }
        return 0;
    });
    return opened.value_or(-1);
}

// Unnamed files refused, as some file systems do: the new file then has a name from the start.
const OsCalls& withoutUnnamedFiles() {
    static OsCalls calls = [] {
        OsCalls refusing = osCalls();
        refusing.openat = [](int folder, const char* name, int flags, mode_t mode) {
            if ((flags & O_TMPFILE) == O_TMPFILE) {
                errno = EOPNOTSUPP;
                return -1;
            }
            return ::openat(folder, name, flags, mode);
        };
        return refusing;
    }();
    return calls;
}

class NewFileWatched : public testing::Test {
  protected:
    void SetUp() override {
        fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read |
                                        fs::perms::others_exec);
    }

    // Saves over a target of the given mode; part-way, what another user can open and what the
    // folder holds.
    void saveWatched(mode_t mode, int& opened, std::vector<std::string>& entries) {
        test::writeBytes(dir / "target.txt", oldBytes);
        ASSERT_EQ(::chmod((dir / "target.txt").c_str(), mode), 0);
        PartWay watch([&] {
            opened = openedByNobody(dir.path(), "target.txt");
            entries = dir.entries();
        });
        save(dir / "target.txt", manyRows, &watch);
    }

    test::ScratchDir dir;
};

TEST_F(NewFileWatched, HasNoNameUntilComplete) {
    int opened = -2;
    std::vector<std::string> entries;
    saveWatched(0600, opened, entries);
    if (opened < 0) {
        GTEST_SKIP() << "cannot run as an unprivileged user";
    }
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(entries, std::vector<std::string>{"target.txt"});
    EXPECT_EQ(test::readBytes(dir / "target.txt"), referenceBytes(save));
    EXPECT_EQ(statOf(dir / "target.txt").st_mode & 07777, 0600u);
}

// Where the file system takes no unnamed file, the named one is closed to others until complete
// and gets the target's mode only then.
TEST_F(NewFileWatched, NamedNewFileIsClosedToOthersUntilComplete) {
    const ScopedOsCalls refusing(withoutUnnamedFiles());
    int opened = -2;
    std::vector<std::string> entries;
    saveWatched(0644, opened, entries);
    if (opened < 0) {
        GTEST_SKIP() << "cannot run as an unprivileged user";
    }
    EXPECT_EQ(opened, 0);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].rfind(".chisq-", 0), 0u);
    EXPECT_EQ(test::readBytes(dir / "target.txt"), referenceBytes(save));
    EXPECT_EQ(statOf(dir / "target.txt").st_mode & 07777, 0644u);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"target.txt"});
}

TEST_F(NewFileWatched, NamedNewFileForANewTargetGetsTheModeTheUmaskLeaves) {
    const ScopedOsCalls refusing(withoutUnnamedFiles());
    const mode_t previous = ::umask(027);
    save(dir / "fresh.txt");
    ::umask(previous);
    EXPECT_EQ(statOf(dir / "fresh.txt").st_mode & 07777, 0640u);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"fresh.txt"});
}

// Two processes that start from the same state, as forked copies of the program do, pick
// different names for their new files.
TEST_F(NewFileWatched, NamesOfNewFilesComeFromTheSystem) {
    const ScopedOsCalls refusing(withoutUnnamedFiles());
    save(dir / "first.txt");
    std::vector<std::string> seen;
    for (const char* target : {"a.txt", "b.txt"}) {
        const fs::path seenFile = dir / (std::string(target) + ".seen");
        const test::ChildResult end = test::runInChild([&] {
            PartWay note([&] {
                for (const std::string& entry : dir.entries()) {
                    if (entry.rfind(".chisq-", 0) == 0) {
                        test::writeBytes(seenFile, entry);
                    }
                }
            });
            save(dir / target, manyRows, &note);
            return 0;
        });
        ASSERT_EQ(end.describe(), "exit status 0");
        seen.push_back(test::readBytes(seenFile));
    }
    EXPECT_EQ(seen[0].size(), seen[1].size());
    EXPECT_NE(seen[0], seen[1]);
}

// A target of another kind swapped in after it was examined ----------------------------------

struct SwapCase {
    std::string name;
    bool examinedFifo; // the target is a FIFO when it is examined, else a regular file
    std::function<void(const fs::path& target, const fs::path& secret)> swapIn;
    Failure failure;
};

void swapInLinkTo(const fs::path& target, const fs::path& linked) {
    fs::remove(target);
    fs::create_symlink(linked, target);
}

const SwapCase swapCases[] = {
    {"FifoWithoutReader",
     false,
     [](const fs::path& target, const fs::path&) {
         fs::remove(target);
         ::mkfifo(target.c_str(), 0600);
     },
     {1167, u"I/O エラー (1167)"}},
    {"AnotherFile",
     false,
     [](const fs::path& target, const fs::path& secret) {
         // Moved away rather than removed, so that the new file cannot take its inode number.
         fs::rename(target, secret.parent_path() / "moved.txt");
         test::writeBytes(target, oldBytes);
     },
     {32, u"I/O エラー (32)"}},
    {"LinkToAnotherFile", false, swapInLinkTo, accessDenied},
    // A FIFO or a device is opened through the checked folder too, never again by its name.
    {"FifoForALinkToAnotherFile", true, swapInLinkTo, accessDenied},
    {"FifoForADanglingLink", true,
     [](const fs::path& target, const fs::path& secret) {
         swapInLinkTo(target, secret.parent_path() / "made.txt");
     },
     accessDenied},
};

// The swap, made just before the program opens the target it examined.
std::function<void()> pendingSwap;

const OsCalls& swappingBeforeOpen() {
    static OsCalls calls = [] {
        OsCalls swapping = osCalls();
        swapping.openat = [](int folder, const char* name, int flags, mode_t mode) {
            if (pendingSwap && (flags & O_TMPFILE) != O_TMPFILE) {
                std::exchange(pendingSwap, nullptr)();
            }
            return ::openat(folder, name, flags, mode);
        };
        return swapping;
    }();
    return calls;
}

class SwappedTarget : public testing::TestWithParam<SwapCase> {};

TEST_P(SwappedTarget, FailsAsThatKindWouldWithoutWaiting) {
    test::ScratchDir dir;
    test::ScratchDir outside;
    test::writeBytes(outside / "secret.txt", secretBytes);
    const fs::path target = dir / "target.txt";
    if (GetParam().examinedFifo) {
        ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
    } else {
        test::writeBytes(target, oldBytes);
    }
    // In a child: a FIFO opened the old way would never return.
    const test::ChildResult end = test::runInChild(
        [&] {
            const ScopedOsCalls swapping(swappingBeforeOpen());
            pendingSwap = [&] { GetParam().swapIn(target, outside / "secret.txt"); };
            return failureOf([&] { report(target); }) == GetParam().failure ? 0 : 1;
        },
        5);
    EXPECT_EQ(end.describe(), "exit status 0");
    EXPECT_EQ(test::readBytes(outside / "secret.txt"), secretBytes);
    EXPECT_FALSE(fs::exists(outside / "made.txt"));
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"target.txt"});
    if (fs::is_regular_file(target) && !fs::is_symlink(target)) {
        EXPECT_EQ(test::readBytes(target), oldBytes);
    }
}

INSTANTIATE_TEST_SUITE_P(Reliability, SwappedTarget, testing::ValuesIn(swapCases),
                         test::CaseName());

// Another user exchanging a FIFO and a link ---------------------------------------------------

// A slow disk: each look at a name takes a while, and another process gets that time.
const OsCalls& slowToExamine() {
    static OsCalls calls = [] {
        OsCalls slow = osCalls();
        slow.lstat = [](const char* path, struct stat* info) {
            const int result = ::lstat(path, info);
            ::usleep(200);
            return result;
        };
        return slow;
    }();
    return calls;
}

// As the attack was made: in a sticky world-writable folder, another user keeps exchanging a FIFO
// with a link to a file of root's outside and with a link to a name there that does not exist,
// while root, on a slow disk, writes reports to the FIFO's name again and again. Each may fail as
// it likes; none may write or create anything outside.
TEST(ExchangedFifoAndLinks, NoWriteReachesOutsideTheFolder) {
    test::ScratchDir sticky;
    test::ScratchDir outside;
    fs::permissions(sticky.path(), fs::perms::all | fs::perms::sticky_bit);
    test::writeBytes(outside / "secret.txt", secretBytes);
    fs::permissions(outside / "secret.txt", fs::perms::owner_read | fs::perms::owner_write);
    const fs::path target = sticky / "x.txt";
    const fs::path toSecret = sticky / "l";
    const fs::path dangling = sticky / "d";

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t attacker = ::fork();
    ASSERT_GE(attacker, 0);
    if (attacker == 0) {
        ::close(ready[0]);
        if (!test::becomeNobody() || ::mkfifo(target.c_str(), 0666) != 0 ||
            ::symlink((outside / "secret.txt").c_str(), toSecret.c_str()) != 0 ||
            ::symlink((outside / "made.txt").c_str(), dangling.c_str()) != 0 ||
            ::write(ready[1], "r", 1) != 1) {
            ::_exit(1);
        }
        for (unsigned long i = 0;; ++i) {
            const fs::path& link = i % 4 < 2 ? toSecret : dangling;
            ::renameat2(AT_FDCWD, target.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE);
        }
    }
    ::close(ready[1]);
    char signal = 0;
    const bool started = ::read(ready[0], &signal, 1) == 1;
    ::close(ready[0]);
    const Rows rows{{u"1", u"2"}, {u"3", u"4"}};
    const ScopedOsCalls slow(slowToExamine());
    int written = 0;
    for (int run = 0; started && run < 1000 && written == 0; ++run) {
        failureOf([&] { report(target, rows); });
        if (test::readBytes(outside / "secret.txt") != secretBytes ||
            outside.entries() != std::vector<std::string>{"secret.txt"}) {
            written = run + 1;
        }
    }
    ::kill(attacker, SIGKILL);
    ::waitpid(attacker, nullptr, 0);
    if (!started) {
        GTEST_SKIP() << "cannot run as an unprivileged user";
    }
    EXPECT_EQ(written, 0) << "run " << written << " wrote outside the folder";
    EXPECT_EQ(test::readBytes(outside / "secret.txt"), secretBytes);
    EXPECT_EQ(outside.entries(), std::vector<std::string>{"secret.txt"});
}

// Files of other users in sticky folders -----------------------------------------------------

// What another user leaves in a sticky world-writable folder before root writes to its name.
struct TheirFileCase {
    std::string name;
    bool fifo;
    bool folderIsTheirs; // the folder belongs to the same user
    bool refused;
};

const TheirFileCase theirFileCases[] = {
    {"FileInRootsFolder", false, false, true},
    {"FifoInRootsFolder", true, false, true},
    {"FileOfTheFolderOwner", false, true, false},
};

// Root's text must not go into a file that another user made and can read, nor to that user's
// reader on a FIFO: refused as the kernel's protected_regular and protected_fifos rules refuse it,
// whatever the machine's setting. A file of the folder's owner is written as usual.
class TheirFileInAStickyFolder : public testing::TestWithParam<TheirFileCase> {};

TEST_P(TheirFileInAStickyFolder, IsRefusedUnlessTheFolderIsTheirs) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can write where another user's files are";
    }
    test::ScratchDir scratch;
    const fs::path sticky = scratch / "sticky";
    fs::create_directory(sticky);
    if (GetParam().folderIsTheirs) {
        ASSERT_EQ(::chown(sticky.c_str(), test::nobodyUser, test::nobodyGroup), 0);
    }
    fs::permissions(scratch.path(), fs::perms::all);
    fs::permissions(sticky, fs::perms::all | fs::perms::sticky_bit);
    const fs::path target = sticky / "report.txt";
    const std::optional<int> made = test::runAsNobody([&] {
        if (GetParam().fifo) {
            return ::mkfifo(target.c_str(), 0600) == 0 ? 0 : 1;
        }
        const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        const bool whole =
            fd >= 0 && ::write(fd, oldBytes.data(), oldBytes.size()) == ssize_t(oldBytes.size());
        return whole && ::close(fd) == 0 ? 0 : 1;
    });
    if (!made) {
        GTEST_SKIP() << "cannot run as an unprivileged user";
    }
    ASSERT_EQ(*made, 0);

    if (!GetParam().refused) {
        report(target);
        EXPECT_EQ(test::readBytes(target), referenceBytes(report));
        return;
    }
    const test::ChildResult end = test::runInChild(
        [&] {
            const bool bothRefused = failureOf([&] { report(target); }) == accessDenied &&
                                     failureOf([&] { save(target); }) == accessDenied;
            return bothRefused ? 0 : 1;
        },
        5);
    EXPECT_EQ(end.describe(), "exit status 0");
    EXPECT_EQ(statOf(target).st_uid, test::nobodyUser);
    if (!GetParam().fifo) {
        EXPECT_EQ(test::readBytes(target), oldBytes);
    }
    EXPECT_EQ(fs::directory_iterator(sticky)->path().filename(), "report.txt");
}

INSTANTIATE_TEST_SUITE_P(Reliability, TheirFileInAStickyFolder, testing::ValuesIn(theirFileCases),
                         test::CaseName());

// Access lists and extended attributes ------------------------------------------------------

constexpr char aclName[] = "system.posix_acl_access";
constexpr char noteName[] = "user.note";

// A POSIX access ACL as the kernel stores it: a version, then (tag, permissions, id) entries in
// order of tag and id, all little-endian.
std::string aclBytes(std::initializer_list<std::tuple<uint16_t, uint16_t, uint32_t>> entries) {
    std::string bytes;
    const auto put = [&](auto value) {
        for (size_t i = 0; i < sizeof value; ++i) {
            bytes += char((uint64_t(value) >> (8 * i)) & 0xFF);
        }
    };
    put(uint32_t{2});
    for (const auto& [tag, permissions, id] : entries) {
        put(tag);
        put(permissions);
        put(id);
    }
    return bytes;
}

constexpr uint16_t userObject = 0x01, namedUser = 0x02, groupObject = 0x04, mask = 0x10,
                   others = 0x20;
constexpr uint32_t noId = 0xFFFFFFFF;
constexpr uint32_t deniedUser = 65533;

// user::rw- user:nobody:rw- user:65533:--- group::--- mask::rw- other::---: the group bits of the
// mode (rw) are the mask, not the owning group's rights, and 65533 is denied what "other" may get.
const std::string restrictedAcl = aclBytes({{userObject, 6, noId},
                                            {namedUser, 6, test::nobodyUser},
                                            {namedUser, 0, deniedUser},
                                            {groupObject, 0, noId},
                                            {mask, 6, noId},
                                            {others, 0, noId}});

// The value of an extended attribute; empty when the file has none of that name.
std::string attribute(const fs::path& file, const char* name) {
    std::string value(4096, '\0');
    const ssize_t size = ::getxattr(file.c_str(), name, value.data(), value.size());
    value.resize(size < 0 ? 0 : size_t(size));
    return value;
}

// Refuses to set any extended attribute, as a file system or a security module may.
const OsCalls& refusingAttributes() {
    static OsCalls calls = [] {
        OsCalls refusing = osCalls();
        refusing.fsetxattr = [](int, const char*, const void*, size_t, int) {
            errno = EPERM;
            return -1;
        };
        return refusing;
    }();
    return calls;
}

struct AttributeCase {
    std::string name;
    void (*command)(const fs::path&, const Rows&, ProgressReporter*);
    bool attributesRefused; // the new file cannot take them: the target is written in place
};

const AttributeCase attributeCases[] = {
    {"Save", save, false},
    {"Report", report, false},
    {"SaveWhereTheyCannotBeCopied", save, true},
};

// The target's ACL, named entries and deny entries included, and its user attributes are the
// written file's, and its mode with them: nobody gets in who could not before.
class AttributesKept : public testing::TestWithParam<AttributeCase> {};

TEST_P(AttributesKept, AclAndUserAttributesAreTheWrittenFiles) {
    test::ScratchDir dir;
    const fs::path target = dir / "target.txt";
    test::writeBytes(target, oldBytes);
    if (::setxattr(target.c_str(), aclName, restrictedAcl.data(), restrictedAcl.size(), 0) != 0 ||
        ::setxattr(target.c_str(), noteName, "typed", 5, 0) != 0) {
        GTEST_SKIP() << "the file system takes no ACL or user attribute: " << std::strerror(errno);
    }
    const struct stat before = statOf(target);
    ASSERT_EQ(before.st_mode & 07777, 0660u);
    {
        std::optional<ScopedOsCalls> refusing;
        if (GetParam().attributesRefused) {
            refusing.emplace(refusingAttributes());
        }
        GetParam().command(target, manyRows, nullptr);
    }
    EXPECT_EQ(test::readBytes(target), referenceBytes(GetParam().command));
    EXPECT_EQ(attribute(target, aclName), restrictedAcl);
    EXPECT_EQ(attribute(target, noteName), "typed");
    const struct stat after = statOf(target);
    EXPECT_EQ(after.st_mode & 07777, 0660u);
    EXPECT_EQ(after.st_ino == before.st_ino, GetParam().attributesRefused);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"target.txt"});
}

INSTANTIATE_TEST_SUITE_P(Reliability, AttributesKept, testing::ValuesIn(attributeCases),
                         test::CaseName());

// A folder whose default ACL lets nobody in gives every new file that ACL; a target without one
// must not get it from the new file that replaces it.
TEST(AttributesKept, NoAclComesFromTheFolder) {
    test::ScratchDir dir;
    const std::string opening = aclBytes({{userObject, 7, noId},
                                          {namedUser, 7, test::nobodyUser},
                                          {groupObject, 0, noId},
                                          {mask, 7, noId},
                                          {others, 0, noId}});
    if (::setxattr(dir.path().c_str(), "system.posix_acl_default", opening.data(), opening.size(),
                   0) != 0) {
        GTEST_SKIP() << "the file system takes no ACL: " << std::strerror(errno);
    }
    const fs::path target = dir / "target.txt";
    test::writeBytes(target, oldBytes);
    ASSERT_EQ(::removexattr(target.c_str(), aclName), 0);
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    save(target);
    EXPECT_EQ(test::readBytes(target), referenceBytes(save));
    EXPECT_EQ(attribute(target, aclName), "");
    EXPECT_EQ(statOf(target).st_mode & 07777, 0600u);
}

// Failures part-way, on every path a target is written by ------------------------------------

enum class Path {
    NewFileBeside,     // an ordinary target: a new file takes its place
    HardLinked,        // written in place, its text first beside it
    ReadOnlyFolder,    // written in place by nobody, its text first in the temporary folder
    NoTemporaryFolder, // the same with a temporary folder nobody can use: the text in memory
};

enum class Mishap { ZeroRowTotal, CellWithALineBreak, Cancel, FileSizeLimit, Kill };

struct PathCase {
    std::string name;
    Path path;
};

struct MishapCase {
    std::string name;
    Mishap mishap;
};

const PathCase pathCases[] = {
    {"NewFileBeside", Path::NewFileBeside},
    {"HardLinked", Path::HardLinked},
    {"ReadOnlyFolder", Path::ReadOnlyFolder},
    {"NoTemporaryFolder", Path::NoTemporaryFolder},
};

const MishapCase mishapCases[] = {
    {"ZeroRowTotal", Mishap::ZeroRowTotal},
    {"CellWithALineBreak", Mishap::CellWithALineBreak},
    {"Cancel", Mishap::Cancel},
    {"FileSizeLimit", Mishap::FileSizeLimit},
    {"Kill", Mishap::Kill},
};

constexpr int cannotBecomeNobody = 100;

// Runs the mishap's command on target; 0 when it failed as it must. A kill never comes back.
int runMishap(Mishap mishap, const fs::path& target) {
    switch (mishap) {
    case Mishap::ZeroRowTotal: {
        Rows rows = manyRows;
        rows.push_back({u"0", u"0", u"0"});
        return failureOf([&] { report(target, rows); }) == Failure{0, u"不正な浮動小数点数演算命令"}
                   ? 0
                   : 1;
    }
    case Mishap::CellWithALineBreak: {
        Rows rows = manyRows;
        rows[1500][1] = u"two\nlines";
        return failureOf([&] { save(target, rows); }) ==
                       Failure{
                           0,
                           u"Cells[2,1501] の文字列に改行または Ctrl-Z があり、表を保存できません"}
                   ? 0
                   : 1;
    }
    case Mishap::Cancel: {
        test::ProgressRecorder cancel(1);
        return failureOf([&] { save(target, manyRows, &cancel); }) == Failure{0, u"中止しました"}
                   ? 0
                   : 1;
    }
    case Mishap::FileSizeLimit: {
        const rlimit limit{64, RLIM_INFINITY};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            return 2;
        }
        return failureOf([&] { report(target); }) == Failure{223, u"I/O エラー (223)"} ? 0 : 1;
    }
    case Mishap::Kill: {
        PartWay kill([] { ::raise(SIGKILL); });
        report(target, manyRows, &kill);
        return 1;
    }
    }
    return 1;
}

class PartWayFailures : public testing::TestWithParam<std::tuple<PathCase, MishapCase>> {
  protected:
    Path path() const { return std::get<0>(GetParam()).path; }
    Mishap mishap() const { return std::get<1>(GetParam()).mishap; }
    bool asNobody() const {
        return path() == Path::ReadOnlyFolder || path() == Path::NoTemporaryFolder;
    }

    void SetUp() override {
        test::writeBytes(target, oldBytes);
        if (path() == Path::HardLinked) {
            fs::create_hard_link(target, dir / "other.txt");
        }
        if (asNobody()) {
            fs::permissions(target, fs::perms::all);
            fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec |
                                            fs::perms::others_read | fs::perms::others_exec);
        }
        before = dir.entries();
        inode = statOf(target).st_ino;
    }

    // Runs the body in a child process as the path's user; false when that user cannot be had.
    bool inChild(const std::function<int()>& body, test::ChildResult& end) const {
        end = test::runInChild([&] {
            if (asNobody() && !test::becomeNobody()) {
                return cannotBecomeNobody;
            }
            if (path() == Path::NoTemporaryFolder) {
                ::setenv("TMPDIR", (dir / "no such folder").c_str(), 1);
            }
            return body();
        });
        return end.exitCode != cannotBecomeNobody;
    }

    test::ScratchDir dir;
    fs::path target = dir / "target.txt";
    std::vector<std::string> before;
    ino_t inode = 0;
};

TEST_P(PartWayFailures, TargetKeepsItsBytesAndTheNextSaveWorks) {
    test::ChildResult end;
    if (!inChild([&] { return runMishap(mishap(), target); }, end)) {
        GTEST_SKIP() << "cannot run as an unprivileged user";
    }
    if (mishap() == Mishap::Kill) {
        EXPECT_EQ(end.signal, SIGKILL) << end.describe();
    } else {
        EXPECT_EQ(end.describe(), "exit status 0");
    }
    EXPECT_EQ(test::readBytes(target), oldBytes);
    EXPECT_EQ(dir.entries(), before);

    ASSERT_TRUE(inChild(
        [&] {
            save(target);
            return 0;
        },
        end));
    EXPECT_EQ(end.describe(), "exit status 0");
    EXPECT_EQ(test::readBytes(target), referenceBytes(save));
    EXPECT_EQ(dir.entries(), before);
    if (path() == Path::NewFileBeside) {
        EXPECT_NE(statOf(target).st_ino, inode);
    } else {
        EXPECT_EQ(statOf(target).st_ino, inode);
    }
    if (path() == Path::HardLinked) {
        EXPECT_EQ(test::readBytes(dir / "other.txt"), referenceBytes(save));
    }
}

std::string partWayName(const testing::TestParamInfo<PartWayFailures::ParamType>& info) {
    return std::get<0>(info.param).name + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Reliability, PartWayFailures,
                         testing::Combine(testing::ValuesIn(pathCases),
                                          testing::ValuesIn(mishapCases)),
                         partWayName);

// A disk that fills ----------------------------------------------------------------------------

// Rows of 15 bytes in the table file.
Rows rowsOfBytes(size_t bytes) {
    return Rows(bytes / 15, {u"123", u"4567", u"89"});
}

// On a 200 KiB file system: a text that does not fit, and, for a hard-linked target, one whose
// copy fits but that the target could not take as well. Each fails with the full disk's message,
// the target keeps its bytes and the file system holds nothing more than before.
TEST(FullDisk, TargetKeepsItsBytesOnEveryPath) {
    test::ScratchDir mountPoint;
    const std::optional<int> result = test::runOnSmallTmpfs(mountPoint.path(), 200 * 1024, [&] {
        const fs::path target = mountPoint / "target.txt";
        const Failure diskFull{112, u"I/O エラー (112)"};
        int failed = 0;
        struct Case {
            bool hardLinked;
            size_t bytes;
        };
        const Case cases[] = {{false, 300 * 1024}, {true, 300 * 1024}, {true, 150 * 1024}};
        for (size_t i = 0; i < std::size(cases); ++i) {
            test::writeBytes(target, oldBytes);
            if (cases[i].hardLinked) {
                fs::create_hard_link(target, mountPoint / "other.txt");
            }
            const Rows rows = rowsOfBytes(cases[i].bytes);
            const std::vector<std::string> before = mountPoint.entries();
            const bool held = failureOf([&] { save(target, rows); }) == diskFull &&
                              test::readBytes(target) == oldBytes && mountPoint.entries() == before;
            failed |= held ? 0 : 1 << i;
            fs::remove(mountPoint / "other.txt");
        }
        // The disk is as empty as before: nothing unnamed was kept either.
        failed |= failureOf([&] { save(target, rowsOfBytes(150 * 1024)); }) ? 8 : 0;
        return failed;
    });
    if (!result) {
        GTEST_SKIP() << "cannot mount a file system here";
    }
    EXPECT_EQ(*result, 0);
}

} // namespace
} // namespace chisq
