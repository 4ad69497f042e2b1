#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace chisq {

// The character set files are written and read in. Conversion never fails: a character the code
// page cannot hold becomes '?', and bytes that are invalid in it become U+FFFD. ASCII text takes
// a fast path that needs no conversion at all.
class CodePage {
  public:
    // An iconv name such as "CP932" or "UTF-8".
    explicit CodePage(std::string name);
    ~CodePage();
    CodePage(const CodePage&) = delete;
    CodePage& operator=(const CodePage&) = delete;

    // The process locale's character set, fixed at the first call; a plain C/POSIX locale
    // counts as UTF-8, and Shift_JIS in any spelling is CP932, the Japanese Windows code page.
    // The caller runs setlocale(LC_ALL, "") first.
    static const CodePage& system();

    const std::string& name() const { return name_; }

    void encode(std::u16string_view text, std::string& out) const; // appends to out
    std::string encode(std::u16string_view text) const;
    void decode(std::string_view bytes, std::u16string& out) const; // appends to out
    std::u16string decode(std::string_view bytes) const;

  private:
    struct Converters;
    std::string name_;
    std::unique_ptr<Converters> converters_;
};

} // namespace chisq
