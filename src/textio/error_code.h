#pragma once

#include <cstdint>
#include <string>

namespace chisq {

// The I/O error code shown for an errno value. The numbers are those the messages are written
// for: 2 missing file, 3 missing folder, 4 too many open files, 5 denied access, 32 sharing
// conflict, 112 full disk, 206 name too long; the table in error_code.cpp lists the rest.
int32_t ioCodeForErrno(int error);

// The same for a call that named a path: a missing entry whose folder is missing too, or is no
// folder, is a missing folder (3) rather than a missing file (2).
int32_t ioCodeForPathErrno(int error, const std::string& path);

} // namespace chisq
