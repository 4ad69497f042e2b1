#pragma once

#include <cstdint>

namespace chisq {

// The I/O error code shown for an errno value. The numbers are those the messages are written
// for: 2 missing file, 3 missing folder, 4 too many open files, 5 denied access, 32 sharing
// conflict, 112 full disk, 206 name too long; the table in error_code.cpp lists the rest.
int32_t ioCodeForErrno(int error);

} // namespace chisq
