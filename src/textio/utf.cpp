/*
 * Converts text between UTF-16 and UTF-8 one code point at a time, and writes integers as UTF-16
 * decimal text. utf8ToUtf16 sizes each sequence from its lead byte with sequenceLength, gathers
 * the continuation bits, and passes each valid code point to appendUtf16. utf16ToUtf8 joins
 * surrogate pairs and passes each code point to appendUtf8. A lone surrogate or a malformed UTF-8
 * sequence becomes U+FFFD, and no state is kept between calls.
 */
#include "textio/utf.h"

#include <charconv>
#include <iterator>

namespace chisq {
namespace {

constexpr char32_t replacementCharacter = 0xFFFD;

// The code point's range picks the byte count: U+00E9 is below 0x800, so it becomes 0xC0|0x03 =
// 0xC3 and then 0x80|0x29 = 0xA9.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

void appendUtf16(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out += static_cast<char16_t>(cp);
    } else {
        // U+1F600 leaves 0xF600, which gives the high unit 0xD800+0x3D = 0xD83D and the low unit
        // 0xDC00+0x200 = 0xDE00.
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
}

// Length of the sequence that a lead byte starts, 0 for a byte that cannot lead.
int sequenceLength(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    }
    // 0xC0 and 0xC1 return 0 because they could only start overlong forms of values below 0x80.
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    return 0;
}

} // namespace

std::u16string decimalText(int64_t value) {
    // Holds the 20 characters of the most negative int64_t.
    char digits[24];
    const char* const first = std::begin(digits);
    const char* const last = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
    return std::u16string(first, last);
}

std::string utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (isHighSurrogate(c) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
            // 0xD83D followed by 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (isHighSurrogate(c) || isLowSurrogate(c)) {
            c = replacementCharacter;
        }
        appendUtf8(out, c);
    }
    return out;
}

std::u16string utf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int length = sequenceLength(lead);
        if (length == 1) {
            out += static_cast<char16_t>(lead);
            ++i;
            continue;
        }
        char32_t cp = length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        int taken = 1;
        bool valid = length > 0;
        for (; valid && taken < length; ++taken) {
            // On a bad or missing continuation byte, taken does not count that byte, so it is read
            // again as a lead: E2 82 41 gives one U+FFFD and then 'A'.
            if (i + taken >= text.size()) {
                valid = false;
                break;
            }
            const auto next = static_cast<unsigned char>(text[i + taken]);
            if ((next & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            cp = (cp << 6) | (next & 0x3F);
        }
        // Two-byte sequences need no minimum check, since a lead of at least 0xC2 already puts
        // them at 0x80 or above.
        const char32_t minimum = length == 3 ? 0x800 : 0x10000;
        if (valid && length >= 3 && (cp < minimum || cp > 0x10FFFF || isSurrogate(cp))) {
            valid = false;
        }
        if (valid) {
            appendUtf16(out, cp);
            i += length;
        } else {
            out += static_cast<char16_t>(replacementCharacter);
            i += taken > 0 ? taken : 1;
        }
    }
    return out;
}

} // namespace chisq
