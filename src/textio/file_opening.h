#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace chisq {

// What a text file can be opened on. A folder, a socket or a block device is none of the kinds a
// text file writes to.
enum class FileKind { CharacterDevice, DiskFile, Pipe, Folder, Other };
FileKind fileKind(const struct stat& info);

// The mode a newly created file asks for; the umask narrows it.
inline constexpr mode_t newFileMode = 0666;

// A descriptor opened for a text file, or the I/O error code of the failure (fd then -1).
struct OpenedFile {
    int fd = -1;
    int32_t code = 0;
    FileKind kind = FileKind::Other;
};

// Opens an existing file for reading; others may read it meanwhile but not write it.
OpenedFile openForReading(const std::string& path);

// Creates the file or empties it, once no other text file has it open; character devices and
// pipes are opened as they are.
OpenedFile openInPlace(const std::string& path);

// The kind of a standard stream, Other when it is closed.
FileKind standardStreamKind(int fd);

// A write or a reservation past the file size limit raises SIGXFSZ, which would end the program.
// Ignored, the call fails with EFBIG instead and is reported like any other failure. A handler that
// the process installed itself is left alone. Called before any call that can grow a file.
void letFileSizeLimitFail();

// Hands all of data to the descriptor; a short write goes on with the rest, and a descriptor left
// non-blocking by another process is waited for. 0 or the code.
int32_t writeAll(int fd, const char* data, size_t size);

// Reads up to size bytes, waiting for a non-blocking descriptor that has none yet. The count, or
// -1 with errno set.
ssize_t readSome(int fd, char* buffer, size_t size);

// A write to a pipe whose reader has gone raises SIGPIPE, which would end the program. While a
// hold lives the signal is held back for the calling thread, and one that a write raised is taken
// back unseen when the last hold ends, so that the write just fails with EPIPE. A text file holds
// it from open to close of a pipe: once, not around every block.
class SigpipeHold {
  public:
    SigpipeHold();
    ~SigpipeHold();
    SigpipeHold(const SigpipeHold&) = delete;
    SigpipeHold& operator=(const SigpipeHold&) = delete;
};

// Releases the descriptor. 0 or the code.
int32_t release(int fd);

} // namespace chisq
