/*
 * Checks the I/O error type, the per-thread pending failure code, and the mapping of errno values
 * to those codes. EInOutError picks its message by code, adds the file name only for code 3, and
 * uses a numbered generic text for codes without a message. recordFailure stores a code and
 * pendingFailure reads it. ioCheck throws the stored code as EInOutError and clears it. A later
 * record replaces an earlier one, and each thread sees only its own code.
 */
#include "support/expected_error.h"
#include "support/scratch_files.h"
#include "textio/io_errors.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace chisq {
namespace {

struct Message {
    int32_t code;
    std::u16string text;
};

const Message messages[] = {
    {2, u"ファイルが見つかりません"},
    {3, u"不正なファイル名 - C:/data/表.txt"},
    {4, u"開かれたファイルが多すぎます。"},
    {5, u"ファイルへのアクセスが拒否されました"},
    {100, u"ファイルの末尾以降を読み込みました"},
    {101, u"ディスクがいっぱいです"},
    {106, u"入力値が数値ではありません"},
    {1, u"I/O エラー (1)"},
    {6, u"I/O エラー (6)"},
    {32, u"I/O エラー (32)"},
    {103, u"I/O エラー (103)"},
    {104, u"I/O エラー (104)"},
    {105, u"I/O エラー (105)"},
    {112, u"I/O エラー (112)"},
    {123, u"I/O エラー (123)"},
    {206, u"I/O エラー (206)"},
    {-1, u"I/O エラー (-1)"},
    {INT32_MIN, u"I/O エラー (-2147483648)"},
};

TEST(InOutError, MessageIsChosenByTheCode) {
    for (const Message& m : messages) {
        SCOPED_TRACE(m.code);
        // The same name goes with every code, yet only code 3 shows it in its message.
        const EInOutError error(m.code, u"C:/data/表.txt");
        EXPECT_EQ(error.code(), m.code);
        EXPECT_EQ(error.message(), m.text);
    }
}

TEST(InOutError, IsAnException) {
    const EInOutError error(2, u"");
    const Exception& base = error;
    // Read through the Exception base, what() gives the same message as narrow text.
    EXPECT_STREQ(base.what(), "ファイルが見つかりません");
}

// Clearing before and after each test keeps a failure from leaking into the next test on the same
// thread.
class FailureCode : public testing::Test {
  protected:
    void SetUp() override { clearFailure(); }
    void TearDown() override { clearFailure(); }
};

TEST_F(FailureCode, CheckDoesNothingWithoutAFailure) {
    EXPECT_EQ(pendingFailure(), 0);
    EXPECT_NO_THROW(ioCheck());
}

TEST_F(FailureCode, CheckRaisesThePendingCodeOnceAndClearsIt) {
    recordFailure(3, u"missing/file.txt");
    EXPECT_EQ(pendingFailure(), 3);
    EXPECT_TRUE(test::raises<EInOutError>(
        [] { ioCheck(); }, {.code = 3, .message = u"不正なファイル名 - missing/file.txt"}));
    // The check both threw and cleared the code, so a second check passes.
    EXPECT_EQ(pendingFailure(), 0);
    EXPECT_NO_THROW(ioCheck());
}

TEST_F(FailureCode, LaterFailureOverwritesEarlier) {
    recordFailure(3, u"first");
    recordFailure(106, u"second");
    EXPECT_EQ(pendingFailure(), 106);
    EXPECT_TRUE(test::raises<EInOutError>([] { ioCheck(); }, {.code = 106}));
}

TEST_F(FailureCode, BelongsToTheThread) {
    recordFailure(5, u"here");
    int32_t seenElsewhere = -1;
    // A new thread reads 0 and leaves this thread's recorded 5 untouched.
    std::thread other([&] { seenElsewhere = pendingFailure(); });
    other.join();
    EXPECT_EQ(seenElsewhere, 0);
    EXPECT_EQ(pendingFailure(), 5);
}

struct Mapping {
    int error;
    int32_t code;
};

// Several errno values share a code; for example, EMFILE and ENFILE both give 4. EHOSTDOWN and 0
// both give 31.
const Mapping mappings[] = {
    {ENOENT, 2},     {ENOTDIR, 3},  {EMFILE, 4},         {ENFILE, 4},   {EACCES, 5},
    {EPERM, 5},      {EROFS, 5},    {EISDIR, 5},         {EBADF, 6},    {EWOULDBLOCK, 32},
    {EPIPE, 109},    {ENOSPC, 112}, {EDQUOT, 112},       {EEXIST, 80},  {EINVAL, 87},
    {EFBIG, 223},    {EIO, 1117},   {ENAMETOOLONG, 206}, {ELOOP, 1921}, {ENXIO, 1167},
    {EHOSTDOWN, 31}, {0, 31},
};

TEST(ErrorCode, MapsErrnoToTheCodesTheMessagesKnow) {
    for (const Mapping& m : mappings) {
        EXPECT_EQ(ioCodeForErrno(m.error), m.code) << m.error;
    }
}

// For ENOENT the code depends on the path. It is 2 when the entry's folder exists, and 3 when that
// folder is missing or is a plain file. A bare name counts as being in the working folder, and
// EACCES keeps its code 5.
TEST(ErrorCode, MissingEntryIsAMissingFolderWhenItsFolderIsMissing) {
    const test::ScratchDir dir;
    test::writeBytes(dir / "file", "x");
    const std::string base = dir.path().string();
    EXPECT_EQ(ioCodeForPathErrno(ENOENT, base + "/absent"), 2);
    EXPECT_EQ(ioCodeForPathErrno(ENOENT, base + "/no-folder/absent"), 3);
    EXPECT_EQ(ioCodeForPathErrno(ENOENT, base + "/file/absent"), 3);
    EXPECT_EQ(ioCodeForPathErrno(ENOENT, "absent-in-the-working-folder"), 2);
    EXPECT_EQ(ioCodeForPathErrno(EACCES, base + "/no-folder/absent"), 5);
}

} // namespace
} // namespace chisq
