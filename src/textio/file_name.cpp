/*
 * Builds a file name's two forms: text becomes UTF-8 bytes for the system, while given bytes are
 * kept exactly and decoded through a code page for messages.
 */
#include "textio/file_name.h"

#include "textio/utf.h"

namespace chisq {

// bytes_ is declared before text_, so it is built from text before text is moved away; reversing
// the members' order would convert a moved-from string.
FileName::FileName(std::u16string text) : bytes_(utf16ToUtf8(text)), text_(std::move(text)) {}

FileName::FileName(std::u16string_view text) : FileName(std::u16string(text)) {}

FileName::FileName(const char16_t* text) : FileName(std::u16string(text)) {}

FileName::FileName(std::string bytes, std::u16string text)
    : bytes_(std::move(bytes)), text_(std::move(text)) {}

FileName FileName::fromBytes(std::string bytes, const CodePage& codePage) {
    // Decoded before the call below, which moves bytes away.
    std::u16string text = codePage.decode(bytes);
    return FileName(std::move(bytes), std::move(text));
}

} // namespace chisq
