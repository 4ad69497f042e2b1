#pragma once

#include <cstdint>
#include <string_view>

namespace chisq {

// The pending I/O failure of the calling thread: operations record, the I/O check raises.
// A later failure overwrites an earlier one.
void recordFailure(int32_t code, std::u16string_view fileName);
int32_t pendingFailure();
void clearFailure();

// Raises EInOutError for the pending failure (and clears it); does nothing when none is pending.
void ioCheck();

} // namespace chisq
