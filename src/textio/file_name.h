#pragma once

#include "textio/code_page.h"

#include <string>
#include <string_view>

namespace chisq {

// A file's name twice over: the bytes the file services hand to the system, and the text that
// messages show. A name given as text (the window's, from Qt) reaches the system in UTF-8, as Qt
// names files itself. A name given as bytes (a command-line argument) reaches the system exactly
// as given, whatever the locale, so that it opens the very file it names; its text is the bytes
// read in the locale's code page, for messages only.
class FileName {
  public:
    FileName() = default; // the empty name: a standard stream
    FileName(std::u16string text);
    FileName(std::u16string_view text);
    FileName(const char16_t* text);

    static FileName fromBytes(std::string bytes, const CodePage& codePage = CodePage::system());

    const std::string& bytes() const { return bytes_; }
    const std::u16string& text() const { return text_; }
    bool empty() const { return bytes_.empty() && text_.empty(); }

  private:
    FileName(std::string bytes, std::u16string text);

    std::string bytes_;
    std::u16string text_;
};

} // namespace chisq
