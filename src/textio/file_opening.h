#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/stat.h>

namespace chisq {

// What a text file can be opened on. A folder, a socket or a block device is none of the kinds a
// text file writes to.
enum class FileKind { CharacterDevice, DiskFile, Pipe, Folder, Other };
FileKind fileKind(const struct stat& info);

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

// Hands all of data to the descriptor; a short write goes on with the rest. 0 or the code.
// Only a pipe can raise SIGPIPE, so only for a pipe is the signal held back: the signal-mask
// calls that takes would otherwise cost several times the write itself on every block.
int32_t writeAll(int fd, const char* data, size_t size, FileKind kind);

// Releases the descriptor. 0 or the code.
int32_t release(int fd);

} // namespace chisq
