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

// The file that a name for writing stands for: symbolic links are followed, a relative one from
// its own folder, to the first name that is no link, which need not exist (a dangling link names
// the file to create). Replacing that file, not the link, keeps every link to it. 0 or the code.
int32_t resolveLinks(const std::string& path, std::string& target);

// Starts a replacement of target, which is a regular file or missing and no link. The new file
// takes the target's mode, and its owner and group where the system allows. 0 or the I/O error
// code (nothing is left behind then).
//
// A target that a new file cannot take the place of without harm is written in place instead, as
// an in-place open would: one with other hard links (they would keep the old bytes), and one whose
// folder takes no new file while the target itself may be written. It is emptied only once the
// lock is ours; newPath then stays empty and newFd is the target's own descriptor.
int32_t beginReplacement(const std::string& target, bool targetExists, Replacement& replacement);

// Closes the new file and renames it over the target. 0, or the code of the failure, in which case
// the new file is removed and the target keeps its bytes.
int32_t commitReplacement(Replacement& replacement);

// Removes the new file; the target keeps its bytes.
void abandonReplacement(Replacement& replacement);

} // namespace chisq
