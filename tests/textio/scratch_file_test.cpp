// The scratch file a print job's document is put together in: nobody else can open it, and it
// leaves nothing behind, wherever it has to live.

#include "support/os_call_log.h"
#include "support/scratch_files.h"
#include "textio/file_writing.h"

#include <cerrno>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace chisq {
namespace {

// Sets TMPDIR for as long as it lives.
class ScopedTemporaryFolder {
  public:
    explicit ScopedTemporaryFolder(const std::string& folder) {
        if (const char* previous = std::getenv("TMPDIR")) {
            previous_ = previous;
        }
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    ~ScopedTemporaryFolder() {
        if (previous_.empty()) {
            ::unsetenv("TMPDIR");
        } else {
            ::setenv("TMPDIR", previous_.c_str(), 1);
        }
    }
    ScopedTemporaryFolder(const ScopedTemporaryFolder&) = delete;
    ScopedTemporaryFolder& operator=(const ScopedTemporaryFolder&) = delete;

  private:
    std::string previous_;
};

// What the descriptor's entry in /proc names: the file it is, or "memfd:" for memory.
std::string whereItLives(int fd) {
    char target[4096];
    const ssize_t length =
        ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target);
    return length < 0 ? std::string() : std::string(target, size_t(length));
}

// Writes and reads back through the descriptor.
bool holdsWhatIsWritten(int fd) {
    const std::string text = "%PDF-1.4 listing";
    std::string back(text.size(), '\0');
    return ::write(fd, text.data(), text.size()) == ssize_t(text.size()) &&
           ::lseek(fd, 0, SEEK_SET) == 0 &&
           ::read(fd, back.data(), back.size()) == ssize_t(back.size()) && back == text;
}

TEST(ScratchFile, IsUnnamedInTheTemporaryFolder) {
    test::ScratchDir temporary;
    const ScopedTemporaryFolder in(temporary.path().string());
    int32_t code = -1;
    const int fd = openScratchFile(code);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(holdsWhatIsWritten(fd));
    EXPECT_EQ(whereItLives(fd).rfind(temporary.path().string() + "/", 0), 0u) << whereItLives(fd);
    EXPECT_TRUE(temporary.entries().empty());
    ::close(fd);
}

// A temporary folder that is missing or whose file system takes no unnamed file: memory, not a
// named file that a kill would leave behind.
TEST(ScratchFile, LivesInMemoryWhereTheTemporaryFolderTakesNoUnnamedFile) {
    test::ScratchDir temporary;
    const ScopedTemporaryFolder in(temporary.path().string());
    test::OsCallLog log;
    log.fail("open", EOPNOTSUPP);
    int32_t code = -1;
    const int fd = openScratchFile(code);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(holdsWhatIsWritten(fd));
    EXPECT_EQ(whereItLives(fd).rfind("/memfd:", 0), 0u) << whereItLives(fd);
    EXPECT_TRUE(temporary.entries().empty());
    ::close(fd);
}

TEST(ScratchFile, WithNeitherIsTheSystemsFailure) {
    test::OsCallLog log;
    log.fail("open", EOPNOTSUPP);
    log.fail("memfd_create", EMFILE);
    int32_t code = 0;
    EXPECT_EQ(openScratchFile(code), -1);
    EXPECT_EQ(code, 4); // too many open files
}

} // namespace
} // namespace chisq
