#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace chisq {

// Lossless where the input is well formed; a lone surrogate or an invalid UTF-8 sequence
// becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view text);
std::u16string utf8ToUtf16(std::string_view text);

// UTF-16 code units that are halves of a pair: a high one followed by a low one is one character.
constexpr bool isHighSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
constexpr bool isLowSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}
constexpr bool isSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDFFF;
}

// An integer in decimal digits, with a leading "-" when negative: how every message and report
// writes a whole number.
std::u16string decimalText(int64_t value);

} // namespace chisq
