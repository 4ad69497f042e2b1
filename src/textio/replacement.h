#pragma once

#include <cstdint>
#include <string>

namespace chisq {

// A file written beside its target and renamed over it once complete, so that the target keeps
// its bytes until then. The existing target stays open and exclusively locked meanwhile, which
// also checks that it may be written and that no other text file has it open.
struct Replacement {
    std::string target;
    std::string newPath; // empty when no replacement is under way
    int newFd = -1;
    int targetFd = -1; // -1 when the target did not exist
};

// Starts a replacement of target, which is a regular file or missing. 0 or the I/O error code
// (nothing is left behind then).
int32_t beginReplacement(const std::string& target, bool targetExists, Replacement& replacement);

// Closes the new file and renames it over the target. 0, or the code of the failure, in which case
// the new file is removed and the target keeps its bytes.
int32_t commitReplacement(Replacement& replacement);

// Removes the new file; the target keeps its bytes.
void abandonReplacement(Replacement& replacement);

} // namespace chisq
