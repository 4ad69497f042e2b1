/*
 * Checks the writing side of TextFile against disk files, standard output, character devices,
 * pipes, FIFOs and a bound TextDevice: which bytes arrive, how they are cut into operating-system
 * write calls, and which failure code each step records. A test opens with openWrite, optionally
 * after bind, writes with writeText, writeInteger, writeFixed and endLine, then closes. After
 * steps of interest, takeFailure is read to see the code recorded, and ioCheck turns it into an
 * EInOutError. While an OsCallLog lives it records the size of each write call and can cap or fail
 * them. A RedirectedStream swaps standard output for its scope, so the empty name can be aimed at
 * pipes and files.
 */
#include "support/expected_error.h"
#include "support/os_call_log.h"
#include "support/redirected_stream.h"
#include "support/text_file_fixture.h"
#include "textio/io_errors.h"
#include "textio/text_device.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace chisq {
namespace {

using test::OsCallLog;
using test::RedirectedStream;

// Adds a helper that runs a whole open, write and close cycle and hands back the file's bytes.
class TextFileWrite : public test::TextFileTest {
  protected:
    // Writes with `steps` into a new file and gives its bytes.
    template <typename Steps> std::string written(Steps steps, const CodePage& page) {
        TextFile file(page);
        file.openWrite(name("out.txt"));
        steps(file);
        file.close();
        // Close hands over the buffered tail before bytesOf reads the file, and the zero check
        // keeps a failed write from passing as a short file.
        EXPECT_EQ(takeFailure(), 0);
        return bytesOf("out.txt");
    }
};

TEST_F(TextFileWrite, FileHoldsExactlyWhatWasWritten) {
    EXPECT_EQ(written(
                  [](TextFile& f) {
                      // A width of 0 gives the digits alone with no padding, and endLine adds CR
                      // LF, the default line end.
                      f.writeInteger(3, 0);
                      f.endLine();
                  },
                  cp932),
              "3\r\n");
}

TEST_F(TextFileWrite, TextIsWrittenInTheCodePage) {
    const auto japanese = [](TextFile& f) {
        f.writeText(u"入力データ");
        f.endLine();
    };
    // The same UTF-16 text gives different bytes under the two code pages, while the CR LF from
    // endLine stays the same.
    EXPECT_EQ(written(japanese, cp932), "\x93\xfc\x97\xcd\x83\x66\x81\x5b\x83\x5e\r\n");
    EXPECT_EQ(written(japanese, utf8),
              "\xe5\x85\xa5\xe5\x8a\x9b\xe3\x83\x87\xe3\x83\xbc\xe3\x82\xbf\r\n");
}

TEST_F(TextFileWrite, UnrepresentableCharacterIsAQuestionMarkWithoutFailure) {
    // The zero failure check inside written shows that an unrepresentable character is replaced
    // rather than recorded as an error.
    EXPECT_EQ(written([](TextFile& f) { f.writeText(u"a€b"); }, cp932), "a?b");
}

TEST_F(TextFileWrite, PlainTextIsWrittenUnchanged) {
    // LF, CR and quotes inside the text go out as they are; only endLine adds a line end.
    EXPECT_EQ(written([](TextFile& f) { f.writeText(u"a\nb\r\"c\" "); }, cp932), "a\nb\r\"c\" ");
}

TEST_F(TextFileWrite, ReportLikeLinesMixFields) {
    const auto report = [](TextFile& f) {
        f.writeText(u"e = ");
        // Width 7 with 1 decimal: 12.25 becomes "12.3" padded to "   12.3", and -7 in width 5
        // becomes "   -7".
        f.writeFixed(12.25L, 7, 1);
        f.writeInteger(-7, 5);
        f.endLine();
        f.writeText(u"Chi square = ");
        // 0.125 to 2 decimals gives "0.13", right-aligned in 8 columns with 4 leading spaces.
        f.writeFixed(0.125L, 8, 2);
        f.endLine();
        f.writeText(u"      df = ");
        f.writeInteger(4, 0);
        f.endLine();
    };
    EXPECT_EQ(written(report, cp932),
              "e =    12.3   -7\r\nChi square =     0.13\r\n      df = 4\r\n");
}

TEST_F(TextFileWrite, WideFieldsStreamTheirSpaces) {
    const std::string bytes = written(
        [](TextFile& f) {
            // Width 1000 gives 999 spaces before "1"; fields far wider than a 128-byte block are
            // still written whole.
            f.writeInteger(1, 1000);
            f.writeFixed(2.0L, 300, 0);
        },
        cp932);
    EXPECT_EQ(bytes, std::string(999, ' ') + "1" + std::string(299, ' ') + "2");
}

TEST_F(TextFileWrite, DeviceLineEndIsLf) {
    // LineEnd::Lf makes endLine write a lone LF instead of CR LF.
    TextFile file(cp932, TextFile::LineEnd::Lf);
    file.openWrite(name("lf.txt"));
    file.writeText(u"x");
    file.endLine();
    file.close();
    EXPECT_EQ(bytesOf("lf.txt"), "x\n");
}

TEST_F(TextFileWrite, OpenEmptiesAnExistingFile) {
    // The open truncates, so no tail of the longer old contents survives after "new".
    put("out.txt", "old contents that are longer");
    EXPECT_EQ(written([](TextFile& f) { f.writeText(u"new"); }, cp932), "new");
}

TEST_F(TextFileWrite, DiskFileReceivesWholeBlocksAndTheRestAtClose) {
    OsCallLog log;
    TextFile file(cp932);
    file.openWrite(name("blocks.txt"));
    for (int line = 0; line < 10; ++line) {
        file.writeText(std::u16string(28, u'a')); // 30 bytes a line with CR LF
        file.endLine();
        // Flushing after every line still hands a regular file only whole 128-byte blocks, so each
        // write lands at 128 and 256 bytes.
        file.flush();
    }
    ASSERT_EQ(log.writes.size(), 2u);
    EXPECT_EQ(log.writes[0].size, 128u);
    EXPECT_EQ(log.writes[1].size, 128u);
    EXPECT_EQ(bytesOf("blocks.txt").size(), 256u); // the last partial block waits
    file.close();
    ASSERT_EQ(log.writes.size(), 3u);
    // Ten lines of 30 bytes make 300 bytes, and 300 − 2·128 = 44 bytes are left for close.
    EXPECT_EQ(log.writes[2].size, 44u);
    EXPECT_EQ(bytesOf("blocks.txt").size(), 300u);
    EXPECT_EQ(takeFailure(), 0);
}

TEST_F(TextFileWrite, ExactlyOneBlockIsHandedOverAtItsLastByte) {
    OsCallLog log;
    TextFile file(cp932);
    file.openWrite(name("one.txt"));
    file.writeText(std::u16string(127, u'b'));
    // 127 bytes are one short of a block and stay buffered.
    EXPECT_TRUE(log.writes.empty());
    // The 128th byte completes the block, which is handed over at once, so close has nothing left
    // to write.
    file.writeText(u"c");
    ASSERT_EQ(log.writes.size(), 1u);
    EXPECT_EQ(log.writes[0].size, 128u);
    file.close();
    EXPECT_EQ(log.writes.size(), 1u);
    EXPECT_EQ(bytesOf("one.txt"), std::string(127, 'b') + "c");
}

// A file written in place and a standard output can be watched while they grow, and receive
// 128-byte blocks; the new file of a replacement is nobody's until it takes the target's place,
// and receives large blocks.
TEST_F(TextFileWrite, BlockSizeFollowsWhoCanSeeTheBlocks) {
    const std::string line(398, 'q'); // 400 bytes with CR LF
    const auto writeLines = [&](TextFile& file) {
        OsCallLog log;
        for (int i = 0; i < 500; ++i) {
            file.writeText(test::ascii16(line));
            file.endLine();
        }
        file.close();
        EXPECT_EQ(takeFailure(), 0);
        return log.writes;
    };
    std::string expected;
    for (int i = 0; i < 500; ++i) {
        expected += line + "\r\n";
    }
    // Both modes must produce the same bytes; only the way they are cut into writes differs.
    for (const WriteMode mode : {WriteMode::InPlace, WriteMode::ReplaceWhenComplete}) {
        const bool replacing = mode == WriteMode::ReplaceWhenComplete;
        SCOPED_TRACE(replacing ? "replacement" : "in place");
        TextFile file(cp932);
        file.openWrite(name("blocks.txt"), mode);
        const std::vector<OsCallLog::Write> writes = writeLines(file);
        EXPECT_EQ(bytesOf("blocks.txt"), expected);
        if (replacing) {
            // 500 lines of 400 bytes are 200000 bytes, yet a replacement file takes fewer than ten
            // writes, the first larger than 128.
            ASSERT_GE(writes.size(), 2u);
            EXPECT_LT(writes.size(), 10u);
            EXPECT_GT(writes[0].size, 128u);
        } else {
            // In place, 200000 / 128 = 1562 full blocks (199936 bytes), plus one write for the
            // last 64 bytes, gives 1563 writes.
            ASSERT_EQ(writes.size(), expected.size() / 128 + 1);
            for (size_t i = 0; i + 1 < writes.size(); ++i) {
                ASSERT_EQ(writes[i].size, 128u) << "write " << i;
            }
        }
    }
    {
        SCOPED_TRACE("standard output to a regular file");
        const int fd = ::open((dir / "stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        const RedirectedStream redirect(STDOUT_FILENO, fd);
        ::close(fd);
        TextFile file(cp932);
        // Asking for a replacement on standard output still gives the 128-byte blocks of the
        // in-place case.
        file.openWrite(u"", WriteMode::ReplaceWhenComplete);
        const std::vector<OsCallLog::Write> writes = writeLines(file);
        ASSERT_EQ(writes.size(), expected.size() / 128 + 1);
        EXPECT_EQ(writes[0].size, 128u);
        EXPECT_EQ(writes[writes.size() - 2].size, 128u);
        EXPECT_EQ(bytesOf("stdout.txt"), expected);
    }
}

TEST_F(TextFileWrite, CharacterDeviceIsHandedEachLineAtOnce) {
    OsCallLog log;
    TextFile file(cp932);
    // /dev/null is a character device, so bytes wait for the end of a line instead of a full
    // block.
    file.openWrite(u"/dev/null");
    file.writeText(u"abc");
    EXPECT_TRUE(log.writes.empty());
    file.endLine();
    ASSERT_EQ(log.writes.size(), 1u);
    // "abc" plus CR LF is 5 bytes, handed over by endLine.
    EXPECT_EQ(log.writes[0].size, 5u);
    file.writeText(u"de");
    file.flush();
    ASSERT_EQ(log.writes.size(), 2u);
    // flush hands over the 2 bytes of an unfinished line, and close then finds nothing more to
    // write.
    EXPECT_EQ(log.writes[1].size, 2u);
    file.close();
    EXPECT_EQ(log.writes.size(), 2u);
    EXPECT_EQ(takeFailure(), 0);
}

TEST_F(TextFileWrite, FullDeviceReportsItsCodeAndStaysOpen) {
    TextFile file(cp932);
    // The open of /dev/full succeeds; the failure comes only when the device is handed a line at
    // endLine.
    file.openWrite(u"/dev/full");
    EXPECT_EQ(takeFailure(), 0);
    file.writeText(u"abc");
    file.endLine();
    EXPECT_TRUE(test::raises<EInOutError>([] { ioCheck(); },
                                          {.code = 112, .message = u"I/O エラー (112)"}));
    // A failed write leaves the file open and usable.
    EXPECT_TRUE(file.isOpen());
    file.writeText(u"more");
    EXPECT_EQ(takeFailure(), 0); // still in the buffer
    file.close();
    // Close retries the buffered "more", records 112 again, and closes the file anyway.
    EXPECT_EQ(takeFailure(), 112);
    EXPECT_FALSE(file.isOpen());
}

TEST_F(TextFileWrite, ShortWritesGoOnWithTheRest) {
    TextFile file(cp932);
    file.openWrite(name("short.txt"));
    OsCallLog log;
    // Each write call is capped at 50 bytes, so a 128-byte block asks 128, then 78, then 28, and
    // close asks 72 and then 22, five calls in all.
    log.writeLimit = 50;
    file.writeText(std::u16string(200, u'x'));
    file.close();
    EXPECT_EQ(takeFailure(), 0);
    ASSERT_EQ(log.writes.size(), 5u);
    EXPECT_EQ(log.writes[0].size, 128u);
    // The log records the size asked for, not the size taken: 128 − 50 = 78 and 78 − 50 = 28.
    EXPECT_EQ(log.writes[1].size, 78u);
    EXPECT_EQ(log.writes[2].size, 28u);
    EXPECT_EQ(log.writes[3].size, 72u);
    EXPECT_EQ(bytesOf("short.txt"), std::string(200, 'x'));
}

TEST_F(TextFileWrite, FailedFinalWriteIsReportedAtClose) {
    TextFile file(cp932);
    file.openWrite(name("short.txt"));
    {
        OsCallLog log;
        log.fail("write", ENOSPC, 1);
        file.writeText(std::u16string(200, u'x'));
        // The first 128-byte block went out without failure while writing.
        EXPECT_EQ(takeFailure(), 0);
        file.close();
        // The 72-byte rest written at close is the call that failed, so the failure surfaces only
        // here.
        EXPECT_EQ(takeFailure(), 112);
    }
    // Only the block handed over before the failing call reached the file.
    EXPECT_EQ(bytesOf("short.txt"), std::string(128, 'x'));
}

// One row per call made on a file that was never opened: a trace name, the call, and the code it
// must record.
struct WrongUse {
    const char* name;
    void (*use)(TextFile&);
    int32_t code;
};

// Writes record 105, flush and close record 103, and reads record 104 while giving 0 or an empty
// line.
const WrongUse onClosedFile[] = {
    {"write an integer", [](TextFile& f) { f.writeInteger(1, 0); }, 105},
    {"write a fixed field", [](TextFile& f) { f.writeFixed(1.0L, 0, 0); }, 105},
    {"write text", [](TextFile& f) { f.writeText(u"x"); }, 105},
    {"end a line", [](TextFile& f) { f.endLine(); }, 105},
    {"flush", [](TextFile& f) { f.flush(); }, 103},
    {"close", [](TextFile& f) { f.close(); }, 103},
    {"read an integer", [](TextFile& f) { EXPECT_EQ(f.readInteger(), 0); }, 104},
    {"read a line", [](TextFile& f) { EXPECT_EQ(f.readLine(), u""); }, 104},
    {"skip a line", [](TextFile& f) { f.skipLine(); }, 104},
};

TEST_F(TextFileWrite, WrongModeUseOfAClosedFileRecordsItsCode) {
    for (const WrongUse& c : onClosedFile) {
        SCOPED_TRACE(c.name);
        TextFile file(cp932);
        c.use(file);
        EXPECT_EQ(takeFailure(), c.code);
        // No call in the table opens the file as a side effect.
        EXPECT_FALSE(file.isOpen());
    }
}

TEST_F(TextFileWrite, ReadingFromAFileOpenForWritingRecords104) {
    TextFile file(cp932);
    file.openWrite(name("w.txt"));
    // Reads on a file open for writing give 0 or an empty line, record 104, and leave it writable.
    EXPECT_EQ(file.readInteger(), 0);
    EXPECT_EQ(takeFailure(), 104);
    EXPECT_EQ(file.readLine(), u"");
    EXPECT_EQ(takeFailure(), 104);
    file.skipLine();
    EXPECT_EQ(takeFailure(), 104);
    file.writeText(u"ok");
    file.close();
    EXPECT_EQ(takeFailure(), 0);
    EXPECT_EQ(bytesOf("w.txt"), "ok");
}

TEST_F(TextFileWrite, WritingToAFileOpenForReadingRecords105AndWritesNothing) {
    put("r.txt", "keep");
    TextFile file(cp932);
    file.openRead(name("r.txt"));
    file.writeText(u"x");
    // The refused write leaves nothing buffered, so the file keeps "keep".
    EXPECT_EQ(takeFailure(), 105);
    file.endLine();
    EXPECT_EQ(takeFailure(), 105);
    file.flush();
    // flush and close of a file open for reading record no code.
    EXPECT_EQ(takeFailure(), 0);
    file.close();
    EXPECT_EQ(takeFailure(), 0);
    EXPECT_EQ(bytesOf("r.txt"), "keep");
}

TEST_F(TextFileWrite, OpeningAnOpenFileClosesItFirst) {
    TextFile file(cp932);
    file.openWrite(name("first.txt"));
    file.writeText(u"one");
    // A second openWrite closes the first file, and its buffered "one" reaches first.txt.
    file.openWrite(name("second.txt"));
    file.writeText(u"two");
    file.close();
    EXPECT_EQ(takeFailure(), 0);
    EXPECT_EQ(bytesOf("first.txt"), "one");
    EXPECT_EQ(bytesOf("second.txt"), "two");
}

TEST_F(TextFileWrite, DestroyingAnOpenFileReleasesIt) {
    {
        TextFile file(cp932);
        file.openWrite(name("left.txt"));
        file.writeText(u"unfinished");
    }
    EXPECT_EQ(takeFailure(), 0);
    TextFile again(cp932);
    // Reopening the same name after the destructor ran records no failure.
    again.openWrite(name("left.txt"));
    EXPECT_EQ(takeFailure(), 0); // no lock left behind
    again.close();
}

TEST_F(TextFileWrite, EmptyNameWritesToStandardOutputAndLeavesItOpen) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    {
        const RedirectedStream redirect(STDOUT_FILENO, fds[1]);
        TextFile file(cp932);
        file.openWrite(u"");
        // 42 in width 4 is "  42"; with CR LF that is 6 bytes.
        file.writeInteger(42, 4);
        file.endLine();
        file.close();
        // Close of the empty name flushes, yet file descriptor 1 still accepts a write afterwards.
        EXPECT_EQ(::write(STDOUT_FILENO, "!", 1), 1); // still open
    }
    ::close(fds[1]);
    char bytes[16] = {};
    // 6 bytes of the line plus "!" make 7.
    EXPECT_EQ(::read(fds[0], bytes, sizeof bytes), 7);
    ::close(fds[0]);
    EXPECT_EQ(std::string(bytes), "  42\r\n!");
    EXPECT_EQ(takeFailure(), 0);
}

TEST_F(TextFileWrite, PipeWithoutAReaderFailsWith109AndTheProgramGoesOn) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    {
        const RedirectedStream redirect(STDOUT_FILENO, fds[1]);
        TextFile file(cp932);
        file.openWrite(u"");
        // Opening standard output onto a pipe with no reader records nothing; the broken pipe
        // shows up at the write.
        EXPECT_EQ(takeFailure(), 0);
        file.writeText(u"nobody reads this");
        file.close();
    }
    ::close(fds[1]);
    // The process survives the write to a pipe with no reader, and 109 is recorded.
    EXPECT_EQ(takeFailure(), 109);
}

bool sigpipeBlocked() {
    sigset_t mask;
    // A null new set makes pthread_sigmask only report the calling thread's mask.
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    return sigismember(&mask, SIGPIPE) == 1;
}

bool sigpipePending() {
    sigset_t pending;
    // sigpending gives signals raised while blocked and not yet delivered.
    sigpending(&pending);
    return sigismember(&pending, SIGPIPE) == 1;
}

// SIGPIPE is held back from the open of a pipe to its close, not around every block: the hold
// lasts while blocks fail, ends with the last open pipe, and leaves no signal pending.
TEST_F(TextFileWrite, SigpipeIsHeldFromOpenToCloseOfPipes) {
    ASSERT_FALSE(sigpipeBlocked());
    const std::string first = (dir / "first").string();
    const std::string second = (dir / "second").string();
    ASSERT_EQ(::mkfifo(first.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(second.c_str(), 0600), 0);
    // Readers that go away once the writers are open: every block then meets a broken pipe.
    const int firstReader = ::open(first.c_str(), O_RDONLY | O_NONBLOCK);
    const int secondReader = ::open(second.c_str(), O_RDONLY | O_NONBLOCK);
    TextFile one(cp932);
    TextFile two(cp932);
    one.openWrite(name("first"));
    two.openWrite(name("second"));
    ::close(firstReader);
    ::close(secondReader);
    ASSERT_EQ(takeFailure(), 0);
    EXPECT_TRUE(sigpipeBlocked());

    // 20 lines of 26 bytes (24 characters plus CR LF) are 520 bytes, enough for blocks to meet the
    // broken pipe.
    for (int i = 0; i < 20; ++i) {
        one.writeText(u"a line that nobody reads");
        one.endLine();
    }
    EXPECT_EQ(takeFailure(), 109);
    EXPECT_TRUE(sigpipeBlocked());
    one.close();
    EXPECT_EQ(takeFailure(), 109);
    // The hold is shared by open pipes, so closing one while another is open keeps SIGPIPE
    // blocked.
    EXPECT_TRUE(sigpipeBlocked()); // the second pipe is still open

    two.writeText(u"lost too");
    two.close();
    EXPECT_EQ(takeFailure(), 109);
    EXPECT_FALSE(sigpipeBlocked());
    // Lifting the hold leaves no SIGPIPE from the failed blocks waiting to be delivered.
    EXPECT_FALSE(sigpipePending());
}

// A parent may leave standard output non-blocking; a full pipe is waited for, not a failure.
TEST_F(TextFileWrite, NonBlockingStandardOutputIsWaitedFor) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // Only the write end is non-blocking, so the reader thread's reads still block until data or
    // end of file.
    ASSERT_EQ(::fcntl(fds[1], F_SETFL, O_NONBLOCK), 0);
    // The pipe starts full, so that the first block meets EAGAIN.
    const std::string filler(4096, 'x');
    size_t filled = 0;
    ssize_t n;
    while ((n = ::write(fds[1], filler.data(), filler.size())) > 0) {
        filled += size_t(n);
    }
    // EAGAIN here confirms the pipe is full before the TextFile writes.
    ASSERT_EQ(errno, EAGAIN);
    std::string received;
    std::thread reader([&] {
        // The delay makes the TextFile's first block meet the full pipe before any room is made.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        char buffer[4096];
        ssize_t got;
        // End of file comes only after the write end is closed and the redirect has ended.
        while ((got = ::read(fds[0], buffer, sizeof buffer)) > 0) {
            received.append(buffer, size_t(got));
        }
    });
    std::string expected;
    {
        const RedirectedStream redirect(STDOUT_FILENO, fds[1]);
        TextFile file(cp932);
        file.openWrite(u"");
        for (int i = 0; i < 300; ++i) {
            file.writeInteger(i, 6);
            file.endLine();
            // Width 6 right-aligns each number, for example 42 as "    42\r\n".
            expected += std::string(6 - std::to_string(i).size(), ' ') + std::to_string(i) + "\r\n";
        }
        file.close();
    }
    ::close(fds[1]);
    reader.join();
    ::close(fds[0]);
    EXPECT_EQ(takeFailure(), 0);
    // The filler bytes come first in what was read and are skipped.
    EXPECT_EQ(received.substr(filled), expected);
}

TEST_F(TextFileWrite, MissingStandardOutputFailsTheOpenWith105) {
    int sockets[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
    // -1 leaves standard output closed; the other case puts a socket in its place.
    for (const int replacement : {-1, sockets[0]}) {
        SCOPED_TRACE(replacement < 0 ? "closed" : "a socket");
        TextFile file(cp932);
        {
            const RedirectedStream redirect(STDOUT_FILENO, replacement);
            file.openWrite(u"");
        }
        // Both cases make openWrite of the empty name record 105 and leave the file closed.
        EXPECT_EQ(takeFailure(), 105);
        EXPECT_FALSE(file.isOpen());
    }
    ::close(sockets[0]);
    ::close(sockets[1]);
}

// Records each call as an event: "open", the written bytes, "close"; open throws instead when
// refuseOpen is set.
class RecordingDevice : public TextDevice {
  public:
    std::vector<std::string> events;
    bool refuseOpen = false;

    void open() override {
        if (refuseOpen) {
            throw std::runtime_error("no printer");
        }
        events.push_back("open");
    }
    void write(std::string_view bytes) override { events.push_back(std::string(bytes)); }
    void close() override { events.push_back("close"); }
};

TEST_F(TextFileWrite, BoundDeviceReceivesBlocksLinesAndTheRest) {
    RecordingDevice device;
    TextFile file(cp932, TextFile::LineEnd::Lf);
    file.bind(device);
    file.openWrite(u"");
    file.writeText(u"入力");
    file.endLine();
    file.writeText(std::u16string(130, u'z'));
    file.close();
    EXPECT_EQ(takeFailure(), 0);
    const std::vector<std::string> expected = {"open", "\x93\xfc\x97\xcd\n", std::string(128, 'z'),
                                               "zz", "close"};
    // A bound device gets a write at endLine (6 bytes with LF), one at each full 128-byte block,
    // the 2-byte rest at close, then its own close.
    EXPECT_EQ(device.events, expected);
}

TEST_F(TextFileWrite, BoundDeviceThatCannotOpenLetsItsErrorThrough) {
    RecordingDevice device;
    device.refuseOpen = true;
    TextFile file(cp932);
    file.bind(device);
    // The device's exception leaves openWrite unchanged.
    EXPECT_THROW(file.openWrite(u""), std::runtime_error);
    EXPECT_FALSE(file.isOpen());
    file.writeText(u"x");
    // After the failed open the file counts as never opened, so a write records 105 and reaches no
    // device.
    EXPECT_EQ(takeFailure(), 105);
    EXPECT_TRUE(device.events.empty());
}

} // namespace
} // namespace chisq
