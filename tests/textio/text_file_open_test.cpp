/*
 * Checks how TextFile reports failures to open for reading and for writing in both write modes, by
 * failure code and message. Each refused open must leave the folder's entries and the file's bytes
 * unchanged. Cases cover missing files and folders, folders, sockets, a full device, overlong
 * names, an embedded NUL, and files already open elsewhere: a writer excludes every other open,
 * while readers share. TextFileDenied reruns some cases as an unprivileged user and skips when the
 * process cannot switch user or that user cannot reach the folder.
 */
#include "support/as_nobody.h"
#include "support/text_file_fixture.h"
#include "textio/io_errors.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace chisq {
namespace {

// Each write case runs in both modes.
constexpr WriteMode writeModes[] = {WriteMode::InPlace, WriteMode::ReplaceWhenComplete};

const char* modeName(WriteMode mode) {
    return mode == WriteMode::InPlace ? "in place" : "replace when complete";
}

class TextFileOpen : public test::TextFileTest {
  protected:
    // The failure of opening `target` for writing, with the message it shows.
    EInOutError writeFailure(const std::u16string& target, WriteMode mode) {
        TextFile file(cp932);
        file.openWrite(target, mode);
        EXPECT_FALSE(file.isOpen());
        // The pending code is turned into an error carrying the target name, so callers can check
        // both code and message.
        return EInOutError(takeFailure(), target);
    }
    EInOutError readFailure(const std::u16string& target) {
        TextFile file(cp932);
        file.openRead(target);
        EXPECT_FALSE(file.isOpen());
        return EInOutError(takeFailure(), target);
    }
};

TEST_F(TextFileOpen, MissingFileForReadingIs2) {
    const EInOutError error = readFailure(name("absent.txt"));
    EXPECT_EQ(error.code(), 2);
    EXPECT_EQ(error.message(), u"ファイルが見つかりません");
}

TEST_F(TextFileOpen, MissingFolderIs3AndTheMessageNamesTheFile) {
    put("plain", "x");
    for (const char* path : {"no-folder/a.txt", "plain/a.txt"}) {
        SCOPED_TRACE(path);
        const std::u16string target = name(path);
        const EInOutError error = readFailure(target);
        EXPECT_EQ(error.code(), 3);
        EXPECT_EQ(error.message(), u"不正なファイル名 - " + target);
        for (const WriteMode mode : writeModes) {
            SCOPED_TRACE(modeName(mode));
            EXPECT_EQ(writeFailure(target, mode).code(), 3);
        }
    }
    // No refused open, in either mode, left any entry behind.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"plain"});
}

TEST_F(TextFileOpen, FolderIsNoTextFile) {
    std::filesystem::create_directory(dir / "sub");
    // A folder is refused as access denied (5) for reading and for both write modes.
    EXPECT_EQ(readFailure(name("sub")).code(), 5);
    for (const WriteMode mode : writeModes) {
        SCOPED_TRACE(modeName(mode));
        const EInOutError error = writeFailure(name("sub"), mode);
        EXPECT_EQ(error.code(), 5);
        EXPECT_EQ(error.message(), u"ファイルへのアクセスが拒否されました");
    }
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"sub"});
}

TEST_F(TextFileOpen, SocketIsNeitherDeviceNorFileNorPipe) {
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = (dir / "socket").string();
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::copy(path.begin(), path.end(), address.sun_path);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    for (const WriteMode mode : writeModes) {
        SCOPED_TRACE(modeName(mode));
        // A socket gives 105 in both write modes, and the socket stays the folder's only entry.
        EXPECT_EQ(writeFailure(name("socket"), mode).code(), 105);
    }
    ::close(listener);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"socket"});
}

TEST_F(TextFileOpen, FullDeviceOpensAndFailsAtTheFirstHandOver) {
    TextFile file(cp932);
    file.openWrite(u"/dev/full", WriteMode::ReplaceWhenComplete);
    // /dev/full opens without error; the failure shows only after a line is written, as 112 with
    // the generic numbered message.
    EXPECT_EQ(takeFailure(), 0);
    file.writeInteger(1, 0);
    file.endLine();
    EXPECT_EQ(EInOutError(takeFailure(), u"").message(), u"I/O エラー (112)");
}

TEST_F(TextFileOpen, NamesOfMoreThan259CharactersAreRefused) {
    const std::u16string base = name("");
    // name("") is the folder prefix, and padding with 'n' reaches exactly 259 characters. That
    // name fails only as missing (2), while 260 characters gives 206 and nothing is created.
    const std::u16string longest = base + std::u16string(259 - base.size(), u'n');
    EXPECT_EQ(readFailure(longest).code(), 2);
    EXPECT_EQ(readFailure(longest + u"n").code(), 206);
    EXPECT_EQ(writeFailure(longest + u"n", WriteMode::InPlace).code(), 206);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{});
}

TEST_F(TextFileOpen, NameWithANulCharacterIsRefused) {
    put("a", "");
    // The NUL would cut the name down to the existing "a". Code 123 and a's unchanged empty bytes
    // show that the whole name is refused before any file is touched.
    const std::u16string cut = name("a") + std::u16string(1, u'\0') + u"b";
    EXPECT_EQ(readFailure(cut).code(), 123);
    EXPECT_EQ(writeFailure(cut, WriteMode::InPlace).code(), 123);
    EXPECT_EQ(bytesOf("a"), "");
}

TEST_F(TextFileOpen, FileBeingWrittenCannotBeOpenedAgain) {
    TextFile writer(cp932);
    writer.openWrite(name("busy.txt"));
    writer.writeText(u"mine");
    ASSERT_EQ(takeFailure(), 0);
    const EInOutError error = readFailure(name("busy.txt"));
    // While a writer holds busy.txt, reading it gives 32 with the generic numbered message, and
    // writing it gives 32 in both modes.
    EXPECT_EQ(error.code(), 32);
    EXPECT_EQ(error.message(), u"I/O エラー (32)");
    for (const WriteMode mode : writeModes) {
        SCOPED_TRACE(modeName(mode));
        EXPECT_EQ(writeFailure(name("busy.txt"), mode).code(), 32);
    }
    writer.close();
    // The writer's bytes survive the refused opens, and no side file is left.
    EXPECT_EQ(bytesOf("busy.txt"), "mine");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"busy.txt"});
}

TEST_F(TextFileOpen, FileBeingReadCanBeReadButNotWritten) {
    put("shared.txt", "keep\r\n");
    TextFile reader(cp932);
    reader.openRead(name("shared.txt"));
    TextFile second(cp932);
    second.openRead(name("shared.txt"));
    EXPECT_EQ(takeFailure(), 0);
    for (const WriteMode mode : writeModes) {
        SCOPED_TRACE(modeName(mode));
        EXPECT_EQ(writeFailure(name("shared.txt"), mode).code(), 32);
    }
    // Two readers share the file. A writer is refused with 32 in both modes and does not empty it,
    // and once both readers close, a write open succeeds.
    EXPECT_EQ(bytesOf("shared.txt"), "keep\r\n"); // not emptied by the refused open
    EXPECT_EQ(reader.readLine(), u"keep");
    reader.close();
    second.close();
    TextFile writer(cp932);
    writer.openWrite(name("shared.txt"));
    EXPECT_EQ(takeFailure(), 0);
}

class TextFileDenied : public TextFileOpen {
  protected:
    void SetUp() override {
        TextFileOpen::SetUp();
        // The scratch folder is opened to all; then a child running as the unprivileged user
        // checks that it can write and search the folder.
        std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
        const std::string folder = dir.path().string();
        const std::optional<int> reach =
            test::runAsNobody([&] { return ::access(folder.c_str(), W_OK | X_OK) == 0 ? 0 : 1; });
        if (!reach) {
            GTEST_SKIP() << "this process cannot change its user";
        }
        if (*reach != 0) {
            GTEST_SKIP() << "the unprivileged user cannot reach the scratch folder";
        }
    }

    // The failure code of `open` made as the unprivileged user.
    int32_t failureAsNobody(const std::function<void(TextFile&)>& open) {
        // The open runs and its failure is taken inside the unprivileged run, so only the code
        // comes back.
        const std::optional<int> code = test::runAsNobody([&] {
            TextFile file(cp932);
            open(file);
            return static_cast<int>(takeFailure());
        });
        // A failed switch here is a test failure, not a skip, since SetUp already switched once.
        if (!code) {
            ADD_FAILURE() << "cannot switch to user nobody";
            return -1;
        }
        return *code;
    }

    void setMode(const std::string& path, std::filesystem::perms perms) {
        std::filesystem::permissions(dir / path, perms);
    }
};

TEST_F(TextFileDenied, ReadOnlyFileCannotBeWritten) {
    put("ro.txt", "old");
    // Read-only for everyone, so the unprivileged write open gets 5 in both modes and the file
    // keeps "old".
    setMode("ro.txt", std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                          std::filesystem::perms::others_read);
    for (const WriteMode mode : writeModes) {
        SCOPED_TRACE(modeName(mode));
        const int32_t code =
            failureAsNobody([&](TextFile& f) { f.openWrite(name("ro.txt"), mode); });
        EXPECT_EQ(code, 5);
        EXPECT_EQ(EInOutError(code, u"").message(), u"ファイルへのアクセスが拒否されました");
    }
    EXPECT_EQ(bytesOf("ro.txt"), "old");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"ro.txt"});
}

TEST_F(TextFileDenied, UnreadableFileCannotBeRead) {
    put("secret.txt", "1");
    // Only the owner may read, so the other user's read open gets 5.
    setMode("secret.txt", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(failureAsNobody([&](TextFile& f) { f.openRead(name("secret.txt")); }), 5);
}

TEST_F(TextFileDenied, FolderWithoutWriteAccess) {
    std::filesystem::create_directory(dir / "locked");
    put("locked/open.txt", "old");
    setMode("locked/open.txt", std::filesystem::perms::all);
    // Only the owner may add entries; others can enter and list the folder, so new.txt is refused
    // with 5 in both modes.
    setMode("locked", std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                          std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                          std::filesystem::perms::others_exec);
    for (const WriteMode mode : writeModes) {
        SCOPED_TRACE(modeName(mode));
        EXPECT_EQ(failureAsNobody([&](TextFile& f) { f.openWrite(name("locked/new.txt"), mode); }),
                  5);
    }
    // The file itself may be written, though no new file may go beside it: both modes write it
    // in place.
    for (const WriteMode mode : writeModes) {
        SCOPED_TRACE(modeName(mode));
        // Reset before each mode, so each check shows that mode wrote "new" over the longer old
        // bytes, shortening the file.
        put("locked/open.txt", "old bytes");
        EXPECT_EQ(failureAsNobody([&](TextFile& f) {
                      f.openWrite(name("locked/open.txt"), mode);
                      f.writeText(u"new");
                      f.close();
                  }),
                  0);
        EXPECT_EQ(bytesOf("locked/open.txt"), "new");
        // Exactly one entry, so no side file was left in the locked folder.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "locked"),
                                std::filesystem::directory_iterator()),
                  1);
    }
}

} // namespace
} // namespace chisq
