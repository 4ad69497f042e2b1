#pragma once

#include "textio/code_page.h"
#include "textio/file_name.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace chisq {

class TextDevice;

// How open for writing treats a regular file that the name points to.
enum class WriteMode {
    // The file is created, or emptied at once if it exists, and written in place.
    InPlace,
    // The text goes to a new file that replaces the target at a successful close; a TextFile
    // destroyed before that drops the text and the target keeps its bytes (replacement.h tells
    // how, and what holds on each path). Symbolic links are followed to the final target, which
    // is the file replaced, but only where the kernel's rule for links in sticky world-writable
    // folders would follow them. Standard output, character devices and pipes are still written in
    // place, and so is a target that a new file cannot replace without harm (one with other hard
    // links, or one whose folder takes no new file while the target itself may be written), but
    // only at the close and once the whole text exists elsewhere.
    ReplaceWhenComplete,
};

// One text file of the program: lines in the code page, ended by CR LF (LF for a device that
// asks for it), numbers in fixed layouts, passed through a buffer of 128-byte blocks (large blocks
// for a regular file or a replacement that no other process can watch: see text_file.cpp). No
// operation throws: a failure is recorded (io_errors.h) and the caller's ioCheck() raises it.
class TextFile {
  public:
    enum class LineEnd { CrLf, Lf };

    explicit TextFile(const CodePage& codePage = CodePage::system(),
                      LineEnd lineEnd = LineEnd::CrLf);
    ~TextFile(); // releases what is still open; an unfinished replacement is abandoned
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    // Binds the file to a device instead of a name; openWrite then opens the device.
    void bind(TextDevice& device);

    void openWrite(const FileName& name, WriteMode mode = WriteMode::InPlace);
    void openRead(const FileName& name);

    void writeInteger(int32_t value, int32_t width);
    void writeFixed(long double value, int32_t width, int32_t decimals);
    void writeText(std::u16string_view text);
    void endLine();
    void flush();

    int32_t readInteger();
    std::u16string readLine();
    void readLine(std::u16string& out); // replaces out's contents; spares an allocation per line
    void skipLine();

    void close();

    bool isOpen() const;

  private:
    struct State;
    State* state_;
};

} // namespace chisq
