#pragma once

#include "textio/code_page.h"
#include "textio/file_name.h"
#include "textio/file_writing.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace chisq {

class TextDevice;

// One text file of the program: lines in the code page, ended by CR LF (LF for a device that
// asks for it), numbers in fixed layouts, passed through a buffer of 128-byte blocks (large blocks
// for a regular file or a replacement that no other process can watch: see text_file.cpp). Where
// the bytes go, and every rule of opening, replacing and finishing a file, is file_writing.h's. No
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
