#pragma once

// Every byte the program writes to a file leaves through here: a saved table, a report, standard
// output, and the spool of a print job. How a destination is found, opened, checked, written,
// finished and given up is decided in this one place, so that each rule below holds on every path,
// and every system call passes the OsCalls seam.

#include "textio/file_opening.h"

#include <cstdint>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace chisq {

// How a regular file that a name points to is written.
enum class WriteMode {
    // The file is created, or emptied at once if it exists, and written in place.
    InPlace,
    // The text goes to a new file that takes the target's place at a successful finish; a target
    // given up before that keeps its bytes. Character devices and FIFOs are still written in place,
    // and so is a regular file that a new file cannot replace without harm (see WriteTarget).
    ReplaceWhenComplete,
};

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

// A write to a pipe whose reader has gone raises SIGPIPE, which would end the program. While a
// hold lives the signal is held back for the calling thread, and one that a write raised is taken
// back unseen when the last hold ends, so that the write just fails with EPIPE. A pipe is held
// from open to finish: once, not around every block.
class SigpipeHold {
  public:
    SigpipeHold();
    ~SigpipeHold();
    SigpipeHold(const SigpipeHold&) = delete;
    SigpipeHold& operator=(const SigpipeHold&) = delete;
};

// An open destination of writes. The rules every named one keeps:
//
// - It is opened through the folder that was examined, by its own name there, never following a
//   link and never creating a file where one was examined (O_NOFOLLOW, and O_CREAT | O_EXCL only
//   for a name that did not exist), and what is opened is compared (kind, device, inode) with what
//   was examined. Anything else fails as that kind of target does: a FIFO with code 1167, a folder
//   with 5, another regular file with 32, a link with 5, anything else 105; nothing outside the
//   chosen file is touched.
// - In a sticky world-writable folder (/tmp), an existing file or FIFO that belongs neither to the
//   caller nor to the folder's owner is refused with 5, as the kernel's fs.protected_regular and
//   fs.protected_fifos rules refuse it, whatever the machine's setting.
// - An existing regular file is exclusively locked (flock, without waiting: 32 when another holds
//   any lock on it), which also checks that it may be written.
//
// A replacement (WriteMode::ReplaceWhenComplete on a regular file or a missing name) writes the
// text to a new file in the target's folder that has no name (O_TMPFILE), or where the file system
// refuses unnamed files a hidden ".chisq-<random>.tmp" of mode 0600. When complete, the new file
// takes the target's owner and group where the system allows, its extended attributes (its POSIX
// ACL and user.* among them) and its mode; it is flushed, named, and renamed over the target; the
// folder is flushed after. A new target gets the mode that the umask (or the folder's default ACL)
// leaves of 0666.
//
// A target that a new file cannot replace without harm is written in place instead, once the whole
// text exists elsewhere: one with other hard links (they would keep the old bytes), one whose
// folder takes no new file while the target itself may be written, and one whose extended
// attributes cannot all be given to the new file (the new file must never open the target wider).
// Its text goes first to a private copy that nobody else can open; at the finish the target's new
// length is reserved on the disk before its first byte is overwritten, then the copy goes over the
// target, which is cut to the new length and flushed. Only a kill or an I/O error during that last
// copy can leave the target part-written.
struct WriteTarget {
    bool open = false;
    FileKind kind = FileKind::Other; // of the destination the bytes end up in
    bool replacing = false;          // the bytes go to a new file or a private copy first

    std::string target; // the path, for the failures that name it
    std::string leaf;
    int folderFd = -1;
    bool folderFlushable = false; // opened for reading; a folder only searchable cannot be flushed

    int targetFd = -1;        // the destination written or replaced; -1 for a new target
    bool ownsTargetFd = true; // false for standard output
    struct stat targetInfo {};
    std::unique_ptr<SigpipeHold> sigpipeHold; // while a pipe is open

    bool inPlace = false; // a replacement that ends by copying over the target
    int newFd = -1;       // the new file, or the private copy of an in-place text
    std::string newName;  // the new file's name in the target's folder while it has one
    off_t length = 0;     // bytes of text so far
};

// Opens the destination for a name: standard output for the empty name, else the file the name
// stands for. 0 or the I/O error code; nothing is left open or behind on failure.
int32_t openWriteTarget(const std::string& path, WriteMode mode, WriteTarget& target);

// Whether another process can see the bytes as they are handed over (so they must go in the
// blocks it expects), rather than only once the whole text is finished.
bool seenAsWritten(const WriteTarget& target);

// Hands all of data over. 0 or the code.
int32_t writeToTarget(WriteTarget& target, const char* data, size_t size);

// Ends the writing: a replacement takes the target's place, a descriptor is released. 0, or the
// code of the failure, in which case a replacement's target keeps its bytes (on the in-place path,
// unless the failure came while the reserved target was being overwritten).
int32_t finishWriteTarget(WriteTarget& target);

// Drops what is still open; a replacement's target keeps its bytes.
void abandonWriteTarget(WriteTarget& target);

// A file with no name, readable and writable by this process alone, for a text that is put
// together before it goes elsewhere (a print job's document): in $TMPDIR (else /tmp) where its
// file system allows, else in memory. Nothing of it remains once it is closed or the process ends,
// however it ends. The descriptor, or -1 with the code in `code`.
int openScratchFile(int32_t& code);

} // namespace chisq
