#include "support/os_call_log.h"
#include "support/text_file_fixture.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace chisq {
namespace {

using test::OsCallLog;
using test::readBytes;
using test::writeBytes;

// Sets the process umask for as long as it lives.
class ScopedUmask {
  public:
    explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(previous_); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

  private:
    mode_t previous_;
};

class TextFileReplace : public test::TextFileTest {
  protected:
    void SetUp() override {
        TextFileTest::SetUp();
        put("target.txt", "old bytes\r\n");
    }

    std::vector<std::string> onlyTarget() const { return {"target.txt"}; }

    mode_t permissionsOf(const std::string& file) const {
        struct stat info {};
        ::stat((dir / file).c_str(), &info);
        return info.st_mode & 07777;
    }

    // Writes 180,000 bytes to the target under the given faults and closes; afterClose then sees
    // the calls made.
    int32_t replaceUnder(const std::function<void(OsCallLog&)>& faults,
                         const std::function<void(const OsCallLog&)>& afterClose = nullptr) {
        TextFile file(cp932);
        file.openWrite(name("target.txt"), WriteMode::ReplaceWhenComplete);
        EXPECT_EQ(takeFailure(), 0);
        OsCallLog log;
        faults(log);
        // 180,000 bytes: two whole blocks of the new file and a rest at close.
        for (int i = 0; i < 10000; ++i) {
            file.writeText(u"new line of text");
            file.endLine();
        }
        file.close();
        EXPECT_FALSE(file.isOpen());
        if (afterClose) {
            afterClose(log);
        }
        return takeFailure();
    }
};

TEST_F(TextFileReplace, TargetChangesOnlyAtClose) {
    TextFile file(cp932);
    file.openWrite(name("target.txt"), WriteMode::ReplaceWhenComplete);
    for (int i = 0; i < 20; ++i) {
        file.writeText(u"新しい行");
        file.endLine();
    }
    EXPECT_EQ(bytesOf("target.txt"), "old bytes\r\n");
    // The new file has no name until it is complete.
    EXPECT_EQ(dir.entries(), onlyTarget());
    file.close();
    EXPECT_EQ(takeFailure(), 0);
    std::string expected;
    for (int i = 0; i < 20; ++i) {
        expected += "\x90\x56\x82\xb5\x82\xa2\x8d\x73\r\n";
    }
    EXPECT_EQ(bytesOf("target.txt"), expected);
    EXPECT_EQ(dir.entries(), onlyTarget());
}

TEST_F(TextFileReplace, MissingTargetIsCreatedWithTheUmaskApplied) {
    const ScopedUmask mask(027);
    TextFile file(cp932);
    file.openWrite(name("fresh.txt"), WriteMode::ReplaceWhenComplete);
    file.writeInteger(3, 0);
    file.endLine();
    file.close();
    EXPECT_EQ(takeFailure(), 0);
    EXPECT_EQ(bytesOf("fresh.txt"), "3\r\n");
    EXPECT_EQ(permissionsOf("fresh.txt"), 0640u);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"fresh.txt", "target.txt"}));
}

TEST_F(TextFileReplace, ExistingTargetKeepsItsPermissions) {
    const ScopedUmask mask(077);
    ASSERT_EQ(::chmod((dir / "target.txt").c_str(), 0664), 0);
    EXPECT_EQ(replaceUnder([](OsCallLog&) {}), 0);
    EXPECT_EQ(permissionsOf("target.txt"), 0664u);
}

struct Fault {
    const char* name;
    const char* call;
    int error;
    int skip;
    int32_t code;
};

const Fault faults[] = {
    {"a block lost on the way", "write", ENOSPC, 0, 112},
    {"the second block lost on the way", "write", EDQUOT, 1, 112},
    {"final write at close", "write", EIO, 2, 1117},
    {"closing the new file", "close", EIO, 0, 1117},
    {"giving the new file the target's mode", "fchmod", EPERM, 0, 5},
    {"flushing the new file to the disk", "fsync", EIO, 0, 1117},
    {"naming the complete new file", "linkat", ENOSPC, 0, 112},
    {"renaming over the target", "renameat", EACCES, 0, 5},
    {"renaming to another device", "renameat", EXDEV, 0, 17},
};

TEST_F(TextFileReplace, AnyFailureKeepsTheTargetAndLeavesNoNewFile) {
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.name);
        put("target.txt", "old bytes\r\n");
        EXPECT_EQ(replaceUnder([&](OsCallLog& log) { log.fail(f.call, f.error, f.skip); }), f.code);
        EXPECT_EQ(bytesOf("target.txt"), "old bytes\r\n");
        EXPECT_EQ(dir.entries(), onlyTarget());
    }
}

TEST_F(TextFileReplace, FailuresWhileOpeningLeaveNothingBehind) {
    const Fault openFaults[] = {
        {"creating the new file", "openat", ENOSPC, 1, 112},
        {"locking the target", "flock", EWOULDBLOCK, 0, 32},
    };
    for (const Fault& f : openFaults) {
        SCOPED_TRACE(f.name);
        OsCallLog log;
        log.fail(f.call, f.error, f.skip);
        TextFile file(cp932);
        file.openWrite(name("target.txt"), WriteMode::ReplaceWhenComplete);
        EXPECT_EQ(takeFailure(), f.code);
        EXPECT_FALSE(file.isOpen());
        // Every descriptor that was opened has been released again.
        const size_t failedOpens = std::string(f.call) == "openat" ? 1 : 0;
        EXPECT_EQ(log.count("open") + log.count("openat") - failedOpens, log.count("close"));
    }
    EXPECT_EQ(bytesOf("target.txt"), "old bytes\r\n");
    EXPECT_EQ(dir.entries(), onlyTarget());
}

TEST_F(TextFileReplace, DestroyingAnUnclosedFileAbandonsTheReplacement) {
    {
        TextFile file(cp932);
        file.openWrite(name("target.txt"), WriteMode::ReplaceWhenComplete);
        for (int i = 0; i < 50; ++i) {
            file.writeText(u"half-written report");
            file.endLine();
        }
    }
    EXPECT_EQ(takeFailure(), 0);
    EXPECT_EQ(bytesOf("target.txt"), "old bytes\r\n");
    EXPECT_EQ(dir.entries(), onlyTarget());
}

TEST_F(TextFileReplace, LockedTargetIs32AndKeepsItsBytes) {
    TextFile reader(cp932);
    reader.openRead(name("target.txt"));
    TextFile file(cp932);
    file.openWrite(name("target.txt"), WriteMode::ReplaceWhenComplete);
    EXPECT_EQ(takeFailure(), 32);
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(bytesOf("target.txt"), "old bytes\r\n");
    EXPECT_EQ(dir.entries(), onlyTarget());
}

TEST_F(TextFileReplace, TargetIsLockedWhileTheReplacementIsWritten) {
    TextFile file(cp932);
    file.openWrite(name("target.txt"), WriteMode::ReplaceWhenComplete);
    TextFile other(cp932);
    other.openRead(name("target.txt"));
    EXPECT_EQ(takeFailure(), 32);
    file.close();
    other.openRead(name("target.txt"));
    EXPECT_EQ(takeFailure(), 0);
}

TEST_F(TextFileReplace, OpeningAgainCompletesTheFirstReplacement) {
    TextFile file(cp932);
    file.openWrite(name("target.txt"), WriteMode::ReplaceWhenComplete);
    file.writeText(u"first");
    file.openWrite(name("second.txt"), WriteMode::ReplaceWhenComplete);
    file.writeText(u"second");
    file.close();
    EXPECT_EQ(takeFailure(), 0);
    EXPECT_EQ(bytesOf("target.txt"), "first");
    EXPECT_EQ(bytesOf("second.txt"), "second");
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"second.txt", "target.txt"}));
}

// A symbolic link, given as the text it holds; "@/" stands for the scratch folder.
struct Link {
    std::string name;
    std::string text;
};

struct LinkCase {
    const char* what;
    std::vector<std::string> folders;
    std::vector<Link> links;
    std::string written; // the name opened for writing
    std::string final;   // the file that must receive the text
};

const LinkCase linkCases[] = {
    {"one link", {}, {{"link.txt", "target.txt"}}, "link.txt", "target.txt"},
    {"absolute link", {}, {{"link.txt", "@/target.txt"}}, "link.txt", "target.txt"},
    {"chain, each relative to its own folder",
     {"sub"},
     {{"first", "sub/second"}, {"sub/second", "../third"}, {"third", "@/target.txt"}},
     "first",
     "target.txt"},
    {"dangling link: the final target is made",
     {},
     {{"link.txt", "made.txt"}},
     "link.txt",
     "made.txt"},
    {"dangling chain into a folder",
     {"sub"},
     {{"a", "b"}, {"b", "sub/made.txt"}},
     "a",
     "sub/made.txt"},
};

TEST_F(TextFileReplace, SymbolicLinksAreWrittenThroughToTheirFinalTarget) {
    for (const LinkCase& c : linkCases) {
        SCOPED_TRACE(c.what);
        test::ScratchDir scratch;
        const std::string root = scratch.path().string() + "/";
        for (const std::string& folder : c.folders) {
            std::filesystem::create_directory(scratch / folder);
        }
        writeBytes(scratch / "target.txt", "old bytes\r\n");
        std::vector<std::pair<std::string, std::string>> before;
        for (const Link& link : c.links) {
            std::string text = link.text;
            if (text.rfind("@/", 0) == 0) {
                text = root + text.substr(2);
            }
            ASSERT_EQ(::symlink(text.c_str(), (scratch / link.name).c_str()), 0);
            before.emplace_back(link.name, text);
        }

        TextFile file(cp932);
        file.openWrite(test::u16path(scratch / c.written), WriteMode::ReplaceWhenComplete);
        file.writeText(u"新しい行");
        file.endLine();
        file.close();

        EXPECT_EQ(takeFailure(), 0);
        EXPECT_EQ(readBytes(scratch / c.final), "\x90\x56\x82\xb5\x82\xa2\x8d\x73\r\n");
        for (const auto& [name, text] : before) {
            ASSERT_TRUE(std::filesystem::is_symlink(scratch / name)) << name;
            EXPECT_EQ(std::filesystem::read_symlink(scratch / name).string(), text);
        }
        // Nothing was left beside the final target.
        const std::filesystem::path finalFolder = (scratch / c.final).parent_path();
        for (const auto& entry : std::filesystem::directory_iterator(finalFolder)) {
            EXPECT_EQ(entry.path().filename().string().rfind(".chisq-", 0), std::string::npos);
        }
    }
}

TEST_F(TextFileReplace, LinkLoopFailsAndChangesNothing) {
    ASSERT_EQ(::symlink("b", (dir / "a").c_str()), 0);
    ASSERT_EQ(::symlink("a", (dir / "b").c_str()), 0);
    TextFile file(cp932);
    file.openWrite(name("a"), WriteMode::ReplaceWhenComplete);
    EXPECT_EQ(takeFailure(), 1921);
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"a", "b", "target.txt"}));
}

// The program walks each name itself; a name ending in "/" names a folder, as the system reads
// it, so no file is made or replaced for it.
TEST_F(TextFileReplace, NameEndingInASlashNamesAFolder) {
    std::filesystem::create_directory(dir / "folder");
    const std::pair<const char*, int32_t> cases[] = {
        {"folder/", 5}, {"target.txt/", 3}, {"missing/", 3}, {"folder//", 5}};
    for (const auto& [written, code] : cases) {
        SCOPED_TRACE(written);
        TextFile file(cp932);
        file.openWrite(name(written), WriteMode::ReplaceWhenComplete);
        EXPECT_EQ(takeFailure(), code);
        EXPECT_FALSE(file.isOpen());
    }
    EXPECT_EQ(bytesOf("target.txt"), "old bytes\r\n");
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"folder", "target.txt"}));
    EXPECT_TRUE(std::filesystem::is_empty(dir / "folder"));
}

// Replaced as root, which may give any owner: the target's owner, group and mode stay.
TEST_F(TextFileReplace, TargetThroughALinkKeepsOwnerGroupAndMode) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a file to another user";
    }
    constexpr uid_t otherUser = 65534;
    constexpr gid_t otherGroup = 65534;
    const ScopedUmask mask(077);
    ASSERT_EQ(::chown((dir / "target.txt").c_str(), otherUser, otherGroup), 0);
    ASSERT_EQ(::chmod((dir / "target.txt").c_str(), 0640), 0);
    ASSERT_EQ(::symlink("target.txt", (dir / "link.txt").c_str()), 0);

    TextFile file(cp932);
    file.openWrite(name("link.txt"), WriteMode::ReplaceWhenComplete);
    file.writeText(u"new");
    file.close();

    EXPECT_EQ(takeFailure(), 0);
    struct stat info {};
    ASSERT_EQ(::stat((dir / "target.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, otherUser);
    EXPECT_EQ(info.st_gid, otherGroup);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(bytesOf("target.txt"), "new");
}

// Replacing one name of a file with several would leave the others with the old bytes: such a
// file is written in place, once it is locked.
TEST_F(TextFileReplace, HardLinkedTargetIsWrittenInPlace) {
    ASSERT_EQ(::link((dir / "target.txt").c_str(), (dir / "other.txt").c_str()), 0);
    struct stat before {};
    ASSERT_EQ(::stat((dir / "target.txt").c_str(), &before), 0);

    EXPECT_EQ(replaceUnder([](OsCallLog&) {}), 0);

    std::string expected;
    for (int i = 0; i < 10000; ++i) {
        expected += "new line of text\r\n";
    }
    EXPECT_EQ(bytesOf("target.txt"), expected);
    EXPECT_EQ(bytesOf("other.txt"), expected);
    struct stat after {};
    ASSERT_EQ(::stat((dir / "target.txt").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 2u);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"other.txt", "target.txt"}));
}

// The position of the first call named so after `from`; npos when there is none.
size_t nextCall(const std::vector<std::string>& calls, const std::string& call, size_t from = 0) {
    for (size_t i = from; i < calls.size(); ++i) {
        if (calls[i] == call) {
            return i;
        }
    }
    return std::string::npos;
}

// A power loss must not leave an empty target: the new file reaches the disk before it takes the
// target's place, and the folder's new entry after.
TEST_F(TextFileReplace, NewFileIsFlushedBeforeTheRenameAndTheFolderAfter) {
    std::vector<std::string> calls;
    EXPECT_EQ(replaceUnder([](OsCallLog&) {}, [&](const OsCallLog& log) { calls = log.calls; }), 0);
    const size_t rename = nextCall(calls, "renameat");
    ASSERT_NE(rename, std::string::npos);
    EXPECT_LT(nextCall(calls, "fsync"), rename);
    EXPECT_NE(nextCall(calls, "fsync", rename), std::string::npos);
}

// Written in place, the target is untouched until the whole text exists elsewhere; then its new
// length is reserved before the first byte is overwritten, the text goes over it in large blocks,
// and it is cut to length and flushed.
TEST_F(TextFileReplace, InPlaceTargetIsReservedThenOverwrittenInLargeBlocksThenFlushed) {
    ASSERT_EQ(::link((dir / "target.txt").c_str(), (dir / "other.txt").c_str()), 0);
    std::vector<std::string> calls;
    size_t writes = 0;
    EXPECT_EQ(replaceUnder([](OsCallLog&) {},
                           [&](const OsCallLog& log) {
                               calls = log.calls;
                               writes = log.writes.size();
                           }),
              0);
    const size_t reserve = nextCall(calls, "fallocate");
    ASSERT_NE(reserve, std::string::npos);
    // Before the reservation, only the private copy was written: the target kept its bytes.
    const size_t copied = nextCall(calls, "write", reserve);
    ASSERT_NE(copied, std::string::npos);
    const size_t cut = nextCall(calls, "ftruncate", copied);
    ASSERT_NE(cut, std::string::npos);
    EXPECT_EQ(nextCall(calls, "write", cut), std::string::npos);
    EXPECT_NE(nextCall(calls, "fsync", cut), std::string::npos);
    // 180,000 bytes: three blocks to the copy and one to the target, not 1407 of 128 bytes.
    EXPECT_LE(writes, 4u);
    EXPECT_EQ(bytesOf("other.txt"), bytesOf("target.txt"));
    EXPECT_EQ(bytesOf("target.txt").size(), 180000u);
}

TEST_F(TextFileReplace, InPlaceTargetThatCannotBeReservedKeepsItsBytes) {
    ASSERT_EQ(::link((dir / "target.txt").c_str(), (dir / "other.txt").c_str()), 0);
    for (const int error : {ENOSPC, EFBIG, EIO}) {
        SCOPED_TRACE(error);
        EXPECT_EQ(replaceUnder([&](OsCallLog& log) { log.fail("fallocate", error); }),
                  ioCodeForErrno(error));
        EXPECT_EQ(bytesOf("target.txt"), "old bytes\r\n");
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"other.txt", "target.txt"}));
    }
}

TEST_F(TextFileReplace, HardLinkedTargetInUseKeepsItsBytes) {
    ASSERT_EQ(::link((dir / "target.txt").c_str(), (dir / "other.txt").c_str()), 0);
    TextFile reader(cp932);
    reader.openRead(name("other.txt"));
    TextFile file(cp932);
    file.openWrite(name("target.txt"), WriteMode::ReplaceWhenComplete);
    EXPECT_EQ(takeFailure(), 32);
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(bytesOf("target.txt"), "old bytes\r\n");
}

TEST_F(TextFileReplace, CharacterDevicesAreWrittenInPlace) {
    OsCallLog log;
    TextFile file(cp932);
    file.openWrite(u"/dev/null", WriteMode::ReplaceWhenComplete);
    file.writeText(u"line");
    file.endLine();
    file.close();
    EXPECT_EQ(takeFailure(), 0);
    EXPECT_EQ(log.count("renameat"), 0u);
    EXPECT_EQ(log.writes.size(), 1u); // handed over at the end of the line
}

TEST_F(TextFileReplace, NamedPipesAreWrittenInPlace) {
    const std::string fifo = (dir / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The reader is there before the open, which does not wait for one. It reads only after the
    // writer has closed: a reader that ran earlier could see end of data before the writer came.
    const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    TextFile file(cp932);
    file.openWrite(name("fifo"), WriteMode::ReplaceWhenComplete);
    file.writeText(u"through the pipe");
    file.endLine();
    file.close();
    ASSERT_EQ(::fcntl(fd, F_SETFL, 0), 0);
    std::string received;
    char buffer[64];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
        received.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    EXPECT_EQ(takeFailure(), 0);
    EXPECT_EQ(received, "through the pipe\r\n");
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"fifo", "target.txt"}));
}

} // namespace
} // namespace chisq
