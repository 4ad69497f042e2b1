#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace chisq {

// Opening a file for reading, and what reading and writing share.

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

// The kind of a standard stream, Other when it is closed.
FileKind standardStreamKind(int fd);

// Reads up to size bytes, waiting for a non-blocking descriptor that has none yet. The count, or
// -1 with errno set.
ssize_t readSome(int fd, char* buffer, size_t size);

// After a call on fd failed with errno: when the failure was only that a descriptor another process
// left non-blocking was not ready, waits until it is ready for events and gives true, so that the
// call is made again. The flag belongs to the open file that the process shares with that one, so
// it is left as it is. False, with errno set, for any other failure or a failed wait.
bool waitWhenNotReady(int fd, short events);

// Releases the descriptor. 0 or the code.
int32_t release(int fd);

} // namespace chisq
