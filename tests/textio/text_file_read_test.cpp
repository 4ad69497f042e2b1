/*
 * Tests the reading side of TextFile (readInteger, readLine and skipLine) on regular files,
 * standard input, anonymous pipes and named pipes, mostly with the cp932 code page. Each test
 * writes bytes with put and opens a TextFile on the name, or on an empty name for standard input.
 * It then checks each call's result and the failure code that takeFailure reports, which is 0 when
 * nothing failed. OsCallLog records the system calls, read sizes included, made while it lives and
 * can make a named call fail with a chosen errno. RedirectedStream puts another descriptor in
 * place of standard input for its lifetime.
 */
#include "support/os_call_log.h"
#include "support/redirected_stream.h"
#include "support/text_file_fixture.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <variant>
#include <vector>

namespace chisq {
namespace {

using test::OsCallLog;
using test::RedirectedStream;
using namespace std::string_literals;

// One read and what it should give: an integer, a line, or a skip.
struct Integer {
    // Compared only when code is 0, because the value returned by a failed read is not pinned
    // down.
    int32_t value;
    // The failure code readInteger must leave; the default 0 means the read has to succeed.
    int32_t code = 0;
};
struct Line {
    std::u16string text;
};
struct Skip {};
using Step = std::variant<Integer, Line, Skip>;

// name labels the trace, bytes become the whole file, and steps run in order on one open file, so
// each step sees what the earlier ones left unread.
struct ReadCase {
    const char* name;
    std::string bytes;
    std::vector<Step> steps;
};

// Each row is traced step by step. In "token of 40 digits" the token is taken in 32-byte pieces:
// 30 zeros plus "12" give 12, and the remaining "34567890" is read as a second integer, then the
// end gives 0. With 33 digits the first 32 are out of range, giving code 106, and the last digit
// gives 3. "$FFFFFFFF" yields -1, so hexadecimal wraps into 32 bits, while decimal 2147483648
// fails with code 106 and -2147483648 is accepted.
const ReadCase readCases[] = {
    {"integer leaves the line end unread",
     "  12\r\n",
     {Integer{12}, Line{u""}, Skip{}, Integer{0}}},
    {"empty file", "", {Integer{0}, Line{u""}, Skip{}, Integer{0}}},
    {"integer followed by letters", "12abc", {Integer{0, 106}}},
    {"hexadecimal forms",
     "$1F x1f -0x10 $FFFFFFFF",
     {Integer{31}, Integer{31}, Integer{-16}, Integer{-1}}},
    {"range of decimals", "2147483648 -2147483648", {Integer{0, 106}, Integer{INT32_MIN}}},
    {"two signs", "+-5 7", {Integer{0, 106}, Integer{7}}},
    {"full-width digits", "\x82\x50\x82\x51", {Integer{0, 106}}},
    {"token of 40 digits",
     "0000000000000000000000000000001234567890\r\n",
     {Integer{12}, Integer{34567890}, Integer{0}}},
    {"token longer than 32 bytes",
     "123456789012345678901234567890123",
     {Integer{0, 106}, Integer{3}}},
    {"blanks across lines", "\r\n\r\n \t\x01\x1f\x00 7\n8"s, {Integer{7}, Integer{8}}},
    {"Ctrl-Z ends the integers", "12 \x1a 34", {Integer{12}, Integer{0}, Integer{0}}},
    {"skip discards the rest of the line", "1 2 3\r\n4 5\r\n", {Integer{1}, Skip{}, Integer{4}}},
    {"failed integer still skips its line", "1x 9\r\n6\r\n", {Integer{0, 106}, Skip{}, Integer{6}}},
    {"line with CR LF", "abc\r\n", {Line{u"abc"}, Skip{}, Line{u""}}},
    {"line with LF", "abc\ndef", {Line{u"abc"}, Skip{}, Line{u"def"}}},
    {"lone CR is dropped", "a\rb\r\n", {Line{u"ab"}, Skip{}, Line{u""}}},
    {"last line without an end",
     "x\r\nlast",
     {Line{u"x"}, Skip{}, Line{u"last"}, Skip{}, Line{u""}}},
    {"read a line leaves the LF",
     "one\r\ntwo\r\n",
     {Line{u"one"}, Line{u""}, Skip{}, Line{u"two"}}},
    {"skip takes a lone CR as a byte", "x\ry\nz", {Skip{}, Line{u"z"}}},
    {"Ctrl-Z ends the lines",
     "ab\x1a"
     "cd\r\n",
     {Line{u"ab"}, Skip{}, Line{u""}, Integer{0}, Line{u""}}},
    {"Ctrl-Z at the start",
     "\x1a"
     "abc",
     {Line{u""}, Integer{0}}},
    {"byte-order mark is part of the line",
     "\xef\xbb\xbf"
     "1",
     {Integer{0, 106}}},
    {"empty lines", "\r\n\r\n", {Line{u""}, Skip{}, Line{u""}, Skip{}, Line{u""}}},
    {"integer then the rest as a line", "5 words here\r\n", {Integer{5}, Line{u" words here"}}},
};

class TextFileRead : public test::TextFileTest {
  protected:
    // Dispatches each step to the matching TextFile call and checks the failure code after every
    // call, so a step that records an unexpected code fails at its own index.
    void runSteps(TextFile& file, const std::vector<Step>& steps) {
        for (size_t i = 0; i < steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i));
            if (const auto* integer = std::get_if<Integer>(&steps[i])) {
                const int32_t value = file.readInteger();
                const int32_t code = takeFailure();
                EXPECT_EQ(code, integer->code);
                if (code == 0) {
                    EXPECT_EQ(value, integer->value);
                }
            } else if (const auto* line = std::get_if<Line>(&steps[i])) {
                EXPECT_EQ(file.readLine(), line->text);
                EXPECT_EQ(takeFailure(), 0);
            } else {
                file.skipLine();
                EXPECT_EQ(takeFailure(), 0);
            }
        }
    }
};

// Every case rewrites in.txt and opens a fresh TextFile, so no state carries between rows; close
// must also record no failure.
TEST_F(TextFileRead, SplitsFilesIntoIntegersAndLines) {
    for (const ReadCase& c : readCases) {
        SCOPED_TRACE(c.name);
        put("in.txt", c.bytes);
        TextFile file(cp932);
        file.openRead(name("in.txt"));
        ASSERT_EQ(takeFailure(), 0);
        runSteps(file, c.steps);
        file.close();
        EXPECT_EQ(takeFailure(), 0);
    }
}

TEST_F(TextFileRead, LinesAreDecodedFromTheCodePage) {
    // The 0x80 byte before "ok" comes back as U+FFFD, and takeFailure stays 0, so an undecodable
    // byte is replaced rather than reported.
    put("sjis.txt", "\x93\xfc\x97\xcd\x83\x66\x81\x5b\x83\x5e\r\n\x80ok\r\n");
    TextFile file(cp932);
    file.openRead(name("sjis.txt"));
    EXPECT_EQ(file.readLine(), u"入力データ");
    file.skipLine();
    EXPECT_EQ(file.readLine(), u"\uFFFDok");
    EXPECT_EQ(takeFailure(), 0);

    put("utf8.txt", "\xe5\x85\xa5\xe5\x8a\x9b\r\n");
    // The same reading path decodes UTF-8 when the TextFile is built with utf8.
    TextFile utf8File(utf8);
    utf8File.openRead(name("utf8.txt"));
    EXPECT_EQ(utf8File.readLine(), u"入力");
}

TEST_F(TextFileRead, LongLinesAreReadWhole) {
    // 127, 128 and 129 straddle the 128-byte block used for shared streams, and 100000 needs many
    // blocks.
    for (const size_t length : {127u, 128u, 129u, 300u, 100000u}) {
        SCOPED_TRACE(length);
        std::string line;
        for (size_t i = 0; i < length; ++i) {
            line += static_cast<char>('a' + i % 26);
        }
        put("long.txt", line + "\r\nnext\r\n");
        TextFile file(cp932);
        file.openRead(name("long.txt"));
        const std::u16string read = file.readLine();
        // Widening each byte is correct here only because the line is plain lowercase ASCII.
        EXPECT_EQ(read, std::u16string(line.begin(), line.end()));
        file.skipLine();
        EXPECT_EQ(file.readLine(), u"next");
        EXPECT_EQ(takeFailure(), 0);
    }
}

TEST_F(TextFileRead, LongLineDecodesCharactersSplitAcrossBlocks) {
    std::string bytes = "x"; // puts every other character across a block boundary
    std::u16string text = u"x";
    // 500 two-byte characters after one byte give 1001 bytes with no line end, so the line ends at
    // the end of data.
    for (int i = 0; i < 500; ++i) {
        bytes += "\x83\x66";
        text += u"デ";
    }
    put("split.txt", bytes);
    TextFile file(cp932);
    file.openRead(name("split.txt"));
    EXPECT_EQ(file.readLine(), text);
}

// Where another process can watch the blocks (a standard input it shares, a named pipe) reads
// ask for 128 bytes; a regular file opened by name is the program's own and is read in large
// blocks.
TEST_F(TextFileRead, BlockSizeFollowsWhoCanSeeTheBlocks) {
    // 302 bytes in all: 300 digits plus CR LF.
    const std::string bytes = std::string(300, '1').append("\r\n");
    put("blocks.txt", bytes);
    // The sizes that the reads of a file just opened ask for.
    const auto readAll = [&](TextFile& file) {
        // The log begins after the open, so it holds only the reads made by the calls below.
        OsCallLog log;
        EXPECT_EQ(file.readLine(), std::u16string(300, u'1'));
        file.skipLine();
        EXPECT_EQ(file.readLine(), u"");
        file.close();
        EXPECT_EQ(takeFailure(), 0);
        return log.reads;
    };
    const std::vector<size_t> sharedBlocks = {128, 128, 128, 128}; // 128, 128, 46, the end
    {
        SCOPED_TRACE("regular file by name");
        TextFile file(cp932);
        file.openRead(name("blocks.txt"));
        const std::vector<size_t> reads = readAll(file);
        ASSERT_EQ(reads.size(), 2u); // the whole file, then the end
        // A first request larger than the 302-byte file takes it in one read; the second read
        // finds the end.
        EXPECT_GT(reads[0], bytes.size());
    }
    {
        SCOPED_TRACE("standard input from the same file");
        const int fd = ::open((dir / "blocks.txt").c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        const RedirectedStream redirect(STDIN_FILENO, fd);
        ::close(fd);
        TextFile file(cp932);
        // An empty name selects standard input, which here is the same file read through the
        // redirected descriptor.
        file.openRead(u"");
        EXPECT_EQ(readAll(file), sharedBlocks);
    }
    {
        SCOPED_TRACE("named pipe");
        const std::string fifo = (dir / "fifo").string();
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        // Opening read-write makes the open return without waiting for a reader, and the written
        // bytes stay in the pipe after this end is closed.
        const int writer = ::open(fifo.c_str(), O_RDWR);
        ASSERT_GE(writer, 0);
        ASSERT_EQ(::write(writer, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        TextFile file(cp932);
        file.openRead(name("fifo"));
        ::close(writer);
        EXPECT_EQ(readAll(file), sharedBlocks);
    }
}

// Once Ctrl-Z is found, every later call returns the end result without reading again; the "2" and
// "3" lines after it are never returned.
TEST_F(TextFileRead, EveryReadAfterCtrlZFindsTheEndAgain) {
    put("z.txt", "1\x1a"
                 "2\r\n3\r\n");
    TextFile file(cp932);
    file.openRead(name("z.txt"));
    EXPECT_EQ(file.readInteger(), 1);
    OsCallLog log;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(file.readInteger(), 0);
        EXPECT_EQ(file.readLine(), u"");
        file.skipLine();
    }
    EXPECT_TRUE(log.reads.empty());
    EXPECT_EQ(takeFailure(), 0);
}

// The failed read gives 0 and code 1117; after the log is gone the same file still yields 5, so
// the failure did not consume the data or end the file.
TEST_F(TextFileRead, FailedReadRecordsItsCodeAndGivesTheEndResult) {
    put("eio.txt", "5\r\n");
    TextFile file(cp932);
    file.openRead(name("eio.txt"));
    {
        OsCallLog log;
        log.fail("read", EIO);
        EXPECT_EQ(file.readInteger(), 0);
        EXPECT_EQ(takeFailure(), 1117);
    }
    EXPECT_EQ(file.readInteger(), 5);
}

// EPIPE from read gives the end result with no failure code.
TEST_F(TextFileRead, BrokenPipeIsTheEndOfTheData) {
    put("pipe.txt", "5\r\n");
    TextFile file(cp932);
    file.openRead(name("pipe.txt"));
    OsCallLog log;
    log.fail("read", EPIPE);
    EXPECT_EQ(file.readInteger(), 0);
    EXPECT_EQ(file.readLine(), u"");
    EXPECT_EQ(takeFailure(), 0);
}

// A pipe put in place of standard input, with the given bytes written and the writer closed.
class PipedInput {
  public:
    // AtOnce writes everything in one call; Paused writes in timed parts.
    enum class Pace { AtOnce, Paused };

    // Paused: the read end is left non-blocking, as a parent may leave standard input, and the
    // writer comes late and pauses between parts, so that reads find the pipe empty.
    explicit PipedInput(const std::string& bytes, Pace pace = Pace::AtOnce) {
        int fds[2];
        if (::pipe(fds) != 0) {
            throw std::runtime_error("pipe");
        }
        // Only the read end is made non-blocking; the writer end keeps blocking writes.
        if (pace == Pace::Paused && ::fcntl(fds[0], F_SETFL, O_NONBLOCK) != 0) {
            throw std::runtime_error("fcntl");
        }
        // The writer runs on its own thread so that a write that blocks on a full pipe waits for
        // the test's reads instead of stalling the test. Closing its end when done is what gives
        // the reader end of data.
        writer_ = std::thread([fd = fds[1], bytes, pace] {
            constexpr size_t part = 1000;
            size_t done = 0;
            while (done < bytes.size()) {
                if (pace == Pace::Paused) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
                // Paused sends at most 1000 bytes per write, each after a 20 ms sleep; AtOnce asks
                // for all remaining bytes.
                const size_t size = pace == Pace::Paused ? std::min(part, bytes.size() - done)
                                                         : bytes.size() - done;
                const ssize_t n = ::write(fd, bytes.data() + done, size);
                // A write that fails or writes nothing stops the loop, and the descriptor is still
                // closed.
                if (n <= 0) {
                    break;
                }
                done += static_cast<size_t>(n);
            }
            ::close(fd);
        });
        reader_ = fds[0];
        redirect_ = std::make_unique<RedirectedStream>(STDIN_FILENO, reader_);
    }
    ~PipedInput() {
        // Standard input is restored first, then the read end is closed, and the writer thread is
        // joined last.
        redirect_.reset();
        ::close(reader_);
        writer_.join();
    }

  private:
    // Read end of the pipe, closed by the destructor.
    int reader_;
    std::thread writer_;
    // Held by pointer so that it can be built after the pipe exists and released first in the
    // destructor.
    std::unique_ptr<RedirectedStream> redirect_;
};

// The input must come through whole across many reads, and close must not close standard input
// itself.
TEST_F(TextFileRead, EmptyNameReadsStandardInputAndLeavesItOpen) {
    std::string bytes = "3 4\r\n";
    for (int i = 0; i < 2000; ++i) {
        bytes += "line " + std::to_string(i) + "\r\n";
    }
    const PipedInput input(bytes);
    TextFile file(cp932);
    file.openRead(u"");
    EXPECT_EQ(file.readInteger(), 3);
    EXPECT_EQ(file.readInteger(), 4);
    file.skipLine();
    for (int i = 0; i < 2000; ++i) {
        ASSERT_EQ(file.readLine(), u"line " + test::ascii16(std::to_string(i)));
        file.skipLine();
    }
    // End of data only comes once every line has been read and the writer thread has closed its
    // end.
    EXPECT_EQ(file.readLine(), u""); // the writer has closed: end of data
    file.close();
    EXPECT_EQ(takeFailure(), 0);
    struct stat info;
    // fstat succeeding shows that descriptor 0 is still open after close.
    EXPECT_EQ(::fstat(STDIN_FILENO, &info), 0);
}

// A parent may leave standard input non-blocking: an empty pipe is waited for, not a failure.
TEST_F(TextFileRead, NonBlockingStandardInputIsWaitedFor) {
    std::string bytes;
    for (int i = 0; i < 500; ++i) {
        bytes += std::to_string(i) + "\r\n";
    }
    const PipedInput input(bytes, PipedInput::Pace::Paused);
    TextFile file(cp932);
    file.openRead(u"");
    for (int i = 0; i < 500; ++i) {
        // Reads regularly find the pipe empty while the writer sleeps; each value must still
        // arrive in order with no failure recorded.
        ASSERT_EQ(file.readInteger(), i);
        file.skipLine();
        ASSERT_EQ(takeFailure(), 0) << "line " << i;
    }
    EXPECT_EQ(file.readLine(), u"");
    file.close();
    EXPECT_EQ(takeFailure(), 0);
}

TEST_F(TextFileRead, PipeWithItsWriterClosedIsTheEndOfTheData) {
    // The writer closes at once with nothing written, so the first read already finds the end.
    const PipedInput input("");
    TextFile file(cp932);
    file.openRead(u"");
    EXPECT_EQ(file.readInteger(), 0);
    EXPECT_EQ(file.readLine(), u"");
    EXPECT_EQ(takeFailure(), 0);
}

TEST_F(TextFileRead, NamedPipeIsReadLikeAFile) {
    const std::string fifo = (dir / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The writer is there before the open, which does not wait for one; it leaves once the file
    // is open, and the bytes it wrote stay in the pipe.
    const int writer = ::open(fifo.c_str(), O_RDWR);
    ASSERT_GE(writer, 0);
    // Seven bytes: "17", CR LF and "end", with no final line end.
    EXPECT_EQ(::write(writer, "17\r\nend", 7), 7);
    TextFile file(cp932);
    file.openRead(name("fifo"));
    ::close(writer);
    EXPECT_EQ(file.readInteger(), 17);
    file.skipLine();
    EXPECT_EQ(file.readLine(), u"end");
    file.close();
    EXPECT_EQ(takeFailure(), 0);
}

TEST_F(TextFileRead, MissingStandardInputOpensButEveryReadFailsWith6) {
    int sockets[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
    // -1 leaves standard input closed; the socket is the other case. openRead succeeds in both,
    // but every read then records code 6 and returns the end result.
    for (const int replacement : {-1, sockets[0]}) {
        SCOPED_TRACE(replacement < 0 ? "closed" : "a socket");
        const RedirectedStream redirect(STDIN_FILENO, replacement);
        TextFile file(cp932);
        file.openRead(u"");
        EXPECT_EQ(takeFailure(), 0);
        EXPECT_TRUE(file.isOpen());
        EXPECT_EQ(file.readInteger(), 0);
        EXPECT_EQ(takeFailure(), 6);
        EXPECT_EQ(file.readLine(), u"");
        EXPECT_EQ(takeFailure(), 6);
        file.close();
        EXPECT_EQ(takeFailure(), 0);
    }
    ::close(sockets[0]);
    ::close(sockets[1]);
}

// The overload that fills a caller's string replaces its contents rather than appending, and
// leaves it empty at the end of data.
TEST_F(TextFileRead, ReadLineReplacesTheCallersText) {
    put("two.txt", "first\r\nsecond");
    TextFile file(cp932);
    file.openRead(name("two.txt"));
    std::u16string line = u"previous contents";
    file.readLine(line);
    EXPECT_EQ(line, u"first");
    file.skipLine();
    file.readLine(line);
    EXPECT_EQ(line, u"second");
    file.skipLine();
    file.readLine(line);
    EXPECT_EQ(line, u"");
}

} // namespace
} // namespace chisq
