#include "textio/text_file.h"

#include "textio/file_opening.h"
#include "textio/file_writing.h"
#include "textio/integer_syntax.h"
#include "textio/io_errors.h"
#include "textio/number_fields.h"
#include "textio/os_calls.h"
#include "textio/text_device.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace chisq {
namespace {

// Blocks of 128 bytes wherever another process can see them as they are written: standard
// streams, pipes, FIFOs, devices and files opened in place. A regular file opened by name for
// reading, or the text of a replacement (its new file, or the private copy that an in-place
// replacement writes first), moves in large blocks: nobody can see the difference, and the
// 128-byte blocks cost a system call per 128 bytes.
constexpr size_t sharedBlockSize = 128;
constexpr size_t privateBlockSize = 64 * 1024;
constexpr size_t maxNameLength = 259;
constexpr size_t maxTokenLength = 32;
constexpr char endOfDataByte = 0x1A; // Ctrl-Z
constexpr unsigned char lastBlankByte = 0x20;
constexpr int standardInput = STDIN_FILENO;
constexpr int noByte = -1;

enum class Mode { Closed, Reading, Writing };

bool isTextStream(FileKind kind) {
    return kind == FileKind::CharacterDevice || kind == FileKind::DiskFile ||
           kind == FileKind::Pipe;
}

// 0 for a name the file services can take, otherwise the code its open fails with.
int32_t nameFailure(const FileName& name) {
    if (name.text().size() > maxNameLength) {
        return io_code::nameTooLong;
    }
    // The C calls would cut the name at a NUL and open another file than the one named.
    if (name.bytes().find('\0') != std::string::npos) {
        return io_code::invalidName;
    }
    return 0;
}

} // namespace

struct TextFile::State {
    State(const CodePage& page, LineEnd end) : codePage(page), lineEnd(end) {}

    const CodePage& codePage;
    const LineEnd lineEnd;
    TextDevice* device = nullptr;

    Mode mode = Mode::Closed;
    std::u16string name;
    int fd = -1; // read from
    bool releaseOnClose = false;
    WriteTarget target;       // written to
    int32_t writeFailure = 0; // the last failed hand-over, which spoils a replacement

    bool inputAbsent = false; // the empty name without a standard input: every read fails
    bool endOfData = false;

    std::vector<char> buffer = std::vector<char>(sharedBlockSize);
    size_t blockSize = sharedBlockSize;
    size_t position = 0; // next byte to write or read
    size_t count = 0;    // valid bytes when reading

    std::string bytes; // encoded text or a line's bytes, kept to spare an allocation per line

    void fail(int32_t code) const { recordFailure(code, name); }

    void useBlocksOf(size_t size) {
        blockSize = size;
        buffer.resize(size);
    }

    void startReading(int descriptor, bool release, size_t block = sharedBlockSize) {
        useBlocksOf(block);
        mode = Mode::Reading;
        fd = descriptor;
        releaseOnClose = release;
        endOfData = false;
        position = count = 0;
    }

    void startWriting(size_t block) {
        useBlocksOf(block);
        mode = Mode::Writing;
        writeFailure = 0;
        position = 0;
    }

    // A device counts as a character device: a flush hands its bytes over at once.
    bool flushesEveryLine() const {
        return device != nullptr || target.kind == FileKind::CharacterDevice;
    }

    void becomeClosed() {
        mode = Mode::Closed;
        fd = -1;
        inputAbsent = false;
        position = count = 0;
    }

    // Writing -----------------------------------------------------------------------------

    // The buffer is emptied before the bytes leave, so that a failed hand-over loses them
    // and a device that throws leaves the file usable.
    void handOver() {
        if (position == 0) {
            return;
        }
        const size_t size = position;
        position = 0;
        if (device != nullptr) {
            device->write(std::string_view(buffer.data(), size));
            return;
        }
        if (const int32_t code = writeToTarget(target, buffer.data(), size); code != 0) {
            writeFailure = code;
            fail(code);
        }
    }

    void put(const char* data, size_t size) {
        while (size > 0) {
            const size_t chunk = std::min(size, blockSize - position);
            std::memcpy(buffer.data() + position, data, chunk);
            position += chunk;
            data += chunk;
            size -= chunk;
            if (position == blockSize) {
                handOver();
            }
        }
    }

    void putSpaces(size_t size) {
        while (size > 0) {
            const size_t chunk = std::min(size, blockSize - position);
            std::memset(buffer.data() + position, ' ', chunk);
            position += chunk;
            size -= chunk;
            if (position == blockSize) {
                handOver();
            }
        }
    }

    void putField(const FieldText& field) {
        putSpaces(field.padding);
        put(field.text, field.length);
    }

    bool checkWriting() const {
        if (mode != Mode::Writing) {
            fail(io_code::notOpenForWriting);
            return false;
        }
        return true;
    }

    // Reading -----------------------------------------------------------------------------

    // Loads the next block; false at the end of the data (or a failed read).
    bool fill() {
        position = count = 0;
        if (endOfData) {
            return false;
        }
        if (inputAbsent) {
            fail(io_code::invalidHandle);
            return false;
        }
        const ssize_t got = readSome(fd, buffer.data(), blockSize);
        if (got < 0) {
            // A pipe whose writer has gone just has no more data.
            if (errno == EPIPE) {
                endOfData = true;
            } else {
                fail(ioCodeForErrno(errno));
            }
            return false;
        }
        const char* data = buffer.data();
        const auto* stop = static_cast<const char*>(std::memchr(data, endOfDataByte, got));
        count = stop != nullptr ? static_cast<size_t>(stop - data) : static_cast<size_t>(got);
        endOfData = got == 0 || stop != nullptr;
        return count > 0;
    }

    bool hasByte() { return position < count || fill(); }

    int peek() { return hasByte() ? static_cast<unsigned char>(buffer[position]) : noByte; }

    bool checkReading() const {
        if (mode != Mode::Reading) {
            fail(io_code::notOpenForReading);
            return false;
        }
        return true;
    }

    // Opening and closing -----------------------------------------------------------------

    void openForWriting(const std::string& path, WriteMode writeMode) {
        if (const int32_t code = openWriteTarget(path, writeMode, target); code != 0) {
            fail(code);
            return;
        }
        startWriting(seenAsWritten(target) ? sharedBlockSize : privateBlockSize);
    }

    void closeWriting() {
        if (device != nullptr) {
            handOver();
            becomeClosed();
            device->close();
            return;
        }
        handOver();
        finishOrAbandon();
        becomeClosed();
    }

    // A text that lost bytes on the way must not take the target's place.
    void finishOrAbandon() {
        if (writeFailure != 0 && target.replacing) {
            abandonWriteTarget(target);
            fail(writeFailure);
            return;
        }
        if (const int32_t code = finishWriteTarget(target); code != 0) {
            fail(code);
        }
    }

    void closeReading() {
        if (releaseOnClose) {
            if (const int32_t code = release(fd); code != 0) {
                fail(code);
            }
        }
        becomeClosed();
    }

    // What the destructor does with a file still open: nothing more is written, a replacement
    // is dropped, descriptors are released, and no failure is recorded for a later check to find.
    // A bound device belongs to its owner, who ends its job.
    void dropOpenFile() {
        if (mode == Mode::Closed || device != nullptr) {
            return;
        }
        if (mode == Mode::Writing) {
            abandonWriteTarget(target);
        } else if (releaseOnClose) {
            osCalls().close(fd);
        }
        becomeClosed();
    }
};

TextFile::TextFile(const CodePage& codePage, LineEnd lineEnd)
    : state_(new State(codePage, lineEnd)) {}

TextFile::~TextFile() {
    state_->dropOpenFile();
    delete state_;
}

void TextFile::bind(TextDevice& device) {
    state_->device = &device;
}

void TextFile::openWrite(const FileName& name, WriteMode mode) {
    State& s = *state_;
    if (s.mode != Mode::Closed) {
        close();
    }
    s.name = name.text();
    if (s.device != nullptr) {
        s.device->open();
        s.startWriting(sharedBlockSize);
        return;
    }
    if (const int32_t code = nameFailure(name); code != 0) {
        s.fail(code);
        return;
    }
    s.openForWriting(name.bytes(), mode);
}

void TextFile::openRead(const FileName& name) {
    State& s = *state_;
    if (s.mode != Mode::Closed) {
        close();
    }
    s.name = name.text();
    if (name.empty()) {
        s.startReading(standardInput, false);
        s.inputAbsent = !isTextStream(standardStreamKind(standardInput));
        return;
    }
    if (const int32_t code = nameFailure(name); code != 0) {
        s.fail(code);
        return;
    }
    const OpenedFile opened = openForReading(name.bytes());
    if (opened.code != 0) {
        s.fail(opened.code);
        return;
    }
    s.startReading(opened.fd, true,
                   opened.kind == FileKind::DiskFile ? privateBlockSize : sharedBlockSize);
}

void TextFile::writeInteger(int32_t value, int32_t width) {
    if (state_->checkWriting()) {
        state_->putField(integerField(value, width));
    }
}

void TextFile::writeFixed(long double value, int32_t width, int32_t decimals) {
    if (state_->checkWriting()) {
        state_->putField(fixedField(value, width, decimals));
    }
}

void TextFile::writeText(std::u16string_view text) {
    State& s = *state_;
    if (!s.checkWriting()) {
        return;
    }
    s.bytes.clear();
    s.codePage.encode(text, s.bytes);
    s.put(s.bytes.data(), s.bytes.size());
}

void TextFile::endLine() {
    State& s = *state_;
    if (!s.checkWriting()) {
        return;
    }
    if (s.lineEnd == LineEnd::CrLf) {
        s.put("\r\n", 2);
    } else {
        s.put("\n", 1);
    }
    flush();
}

void TextFile::flush() {
    State& s = *state_;
    if (s.mode == Mode::Closed) {
        s.fail(io_code::notOpen);
        return;
    }
    if (s.mode == Mode::Writing && s.flushesEveryLine()) {
        s.handOver();
    }
}

int32_t TextFile::readInteger() {
    State& s = *state_;
    if (!s.checkReading()) {
        return 0;
    }
    int c = s.peek();
    while (c != noByte && c <= lastBlankByte) {
        ++s.position;
        c = s.peek();
    }
    if (c == noByte) {
        return 0;
    }
    char token[maxTokenLength];
    size_t length = 0;
    while (length < maxTokenLength && (c = s.peek()) != noByte && c > lastBlankByte) {
        token[length++] = static_cast<char>(c);
        ++s.position;
    }
    // Bytes need no conversion first: only ASCII can make a number, and no byte of another
    // character of the code page can pass for one.
    const std::optional<int32_t> value = parseInteger(std::string_view(token, length));
    if (!value) {
        s.fail(io_code::invalidNumber);
        return 0;
    }
    return *value;
}

std::u16string TextFile::readLine() {
    std::u16string line;
    readLine(line);
    return line;
}

void TextFile::readLine(std::u16string& out) {
    State& s = *state_;
    out.clear();
    if (!s.checkReading()) {
        return;
    }
    s.bytes.clear();
    while (s.hasByte()) {
        const char* start = s.buffer.data() + s.position;
        const char* end = s.buffer.data() + s.count;
        const auto* lineFeed = static_cast<const char*>(std::memchr(start, '\n', end - start));
        const char* stop = lineFeed != nullptr ? lineFeed : end;
        // Every CR inside a line is dropped, the one before its LF included.
        std::copy_if(start, stop, std::back_inserter(s.bytes), [](char c) { return c != '\r'; });
        s.position = static_cast<size_t>(stop - s.buffer.data());
        if (lineFeed != nullptr) {
            break;
        }
    }
    s.codePage.decode(s.bytes, out);
}

void TextFile::skipLine() {
    State& s = *state_;
    if (!s.checkReading()) {
        return;
    }
    while (s.hasByte()) {
        const char* start = s.buffer.data() + s.position;
        const auto* lineFeed =
            static_cast<const char*>(std::memchr(start, '\n', s.count - s.position));
        if (lineFeed != nullptr) {
            s.position = static_cast<size_t>(lineFeed - s.buffer.data()) + 1;
            return;
        }
        s.position = s.count;
    }
}

void TextFile::close() {
    State& s = *state_;
    switch (s.mode) {
    case Mode::Closed:
        s.fail(io_code::notOpen);
        return;
    case Mode::Reading:
        s.closeReading();
        return;
    case Mode::Writing:
        s.closeWriting();
        return;
    }
}

bool TextFile::isOpen() const {
    return state_->mode != Mode::Closed;
}

} // namespace chisq
