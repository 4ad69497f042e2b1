#pragma once

#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace chisq {

// A name for writing with its symbolic links followed: the folder it names its file in, the
// file's own name there, and what both were when they were examined.
struct ResolvedName {
    std::string folder; // up to and with its last "/"; empty for the current folder
    std::string leaf;
    bool exists = false;
    struct stat info {};       // of the file, when it exists
    struct stat folderInfo {}; // of the folder

    std::string path() const { return folder + leaf; }
};

// Follows the symbolic links of a name for writing, in every part of it and each relative one
// from its own folder (at most 40 in all), to a name with no link in it, whose last part need not
// exist: a dangling link names the file to create. Replacing that file, not a link, keeps every
// link to it.
//
// A link is followed only where the kernel's rule for links in sticky world-writable folders
// (fs.protected_symlinks) would follow it, whatever the machine's setting: in such a folder, only
// a link that the caller or the folder's owner owns. Any other is refused with access denied
// (code 5), and nothing it points to is touched. 0 or the code.
int32_t resolveLinks(const std::string& path, ResolvedName& name);

// A text that takes the place of a regular file only once it is complete, so that every failure
// the program can see (a failed write, an exception, a cancel) leaves the target's bytes as they
// were. The existing target stays open and exclusively locked meanwhile, which also checks that it
// may be written and that no other text file has it open.
//
// Usually the text goes to a new file in the target's folder that has no name (O_TMPFILE) and
// gets one only when complete, then is renamed over the target. Where the file system refuses
// unnamed files it is a hidden ".chisq-<random>.tmp" of mode 0600. The new file takes the
// target's mode, and its owner and group where the system allows, once complete; a new target
// gets the mode that the umask leaves of 0666. The new file is flushed to the disk before it
// takes the target's place and the folder after.
//
// A target that a new file cannot take the place of without harm is written in place instead:
// one with other hard links (they would keep the old bytes), and one whose folder takes no new
// file while the target itself may be written. Its text goes first to a private copy that nobody
// else can open (an unnamed file in the target's folder, else in $TMPDIR or /tmp, else memory);
// at commit the target's new length is reserved on the disk before its first byte is overwritten,
// then the copy goes over the target, which is cut to the new length and flushed. Only a kill or
// an I/O error during that last copy can leave the target part-written.
struct Replacement {
    bool active = false;
    std::string target; // the path, for the failures that name it
    std::string leaf;
    int folderFd = -1;
    bool folderFlushable = false; // opened for reading; a folder only searchable cannot be flushed

    int targetFd = -1; // the locked target; -1 when it did not exist
    off_t targetSize = 0;
    mode_t targetMode = 0;
    uid_t targetOwner = uid_t(-1);
    gid_t targetGroup = gid_t(-1);

    bool inPlace = false;
    int newFd = -1;         // the new file, or the private copy of an in-place text; -1 in memory
    std::string newName;    // the new file's name in its folder while it has one
    int newFileFolder = -1; // the folder newName is in
    bool inMemory = false;
    std::string memory;
    off_t length = 0; // bytes of text so far
};

// Starts a replacement of the file that name stands for, which is a regular file or missing, and
// checks that the file opened is the very one examined: a file that another kind took the place
// of fails as that kind does (a FIFO with code 1167, a folder with 5, anything else 105), another
// file or a link put in its place with 32 or 5. 0 or the I/O error code (nothing is left behind
// then).
int32_t beginReplacement(const ResolvedName& name, Replacement& replacement);

// Adds bytes to the text. 0 or the code.
int32_t writeReplacement(Replacement& replacement, const char* data, size_t size);

// Puts the complete text in the target's place. 0, or the code of the failure, in which case the
// new file is removed and the target keeps its bytes (on the in-place path, unless the failure
// came while the reserved target was being overwritten).
int32_t commitReplacement(Replacement& replacement);

// Drops the text; the target keeps its bytes.
void abandonReplacement(Replacement& replacement);

} // namespace chisq
