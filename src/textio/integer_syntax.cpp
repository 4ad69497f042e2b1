/*
 * Parses a whole text as a 32-bit integer, with one template serving both UTF-16 units and bytes.
 * parse takes an optional sign, then either a hex prefix and hex digits read as a bit pattern, or
 * decimal digits bounded by the signed range; a stray unit, missing digits or overflow gives
 * nullopt.
 */
#include "textio/integer_syntax.h"

#include <type_traits>

namespace chisq {
namespace {

// The largest value that can take one more hex digit within 32 bits: 0x0FFFFFFF * 16 + 15 is
// 0xFFFFFFFF. Leading zeros keep the value 0, so they never count against the eight digits.
constexpr uint32_t hexOverflowLimit = 0x0FFFFFFF;
// A decimal magnitude may reach 2147483648 only with a minus sign, so "-2147483648" parses while
// "2147483648" fails.
constexpr uint64_t largestNegativeMagnitude = 2147483648u;
constexpr uint64_t largestPositive = 2147483647u;

// Text units of any width: a unit above 0x7F is never part of a number, so bytes and UTF-16
// share one parser.
template <typename Unit> unsigned codeOf(Unit unit) {
    return static_cast<unsigned>(static_cast<std::make_unsigned_t<Unit>>(unit));
}

int hexDigitValue(unsigned c) {
    if (c >= '0' && c <= '9') {
        return static_cast<int>(c - '0');
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<int>(c - 'a' + 10);
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<int>(c - 'A' + 10);
    }
    return -1;
}

template <typename Unit> std::optional<uint32_t> parseHexDigits(const Unit* p, const Unit* end) {
    if (p == end) {
        return std::nullopt;
    }
    uint32_t value = 0;
    for (; p != end; ++p) {
        const int digit = hexDigitValue(codeOf(*p));
        // The limit is checked before the multiply, so a ninth significant digit fails instead of
        // wrapping.
        if (digit < 0 || value > hexOverflowLimit) {
            return std::nullopt;
        }
        value = value * 16 + static_cast<uint32_t>(digit);
    }
    return value;
}

// The magnitude, as long as it stays within limit.
template <typename Unit>
std::optional<uint64_t> parseDecimalDigits(const Unit* p, const Unit* end, uint64_t limit) {
    if (p == end) {
        return std::nullopt;
    }
    uint64_t value = 0;
    for (; p != end; ++p) {
        const unsigned c = codeOf(*p);
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
        // Checked after each digit, so the value stays at most limit * 10 + 9 and the 64-bit sum
        // cannot overflow.
        if (value > limit) {
            return std::nullopt;
        }
    }
    return value;
}

// Length of the hexadecimal prefix at p ($, x, X, 0x or 0X), 0 when there is none.
template <typename Unit> size_t hexPrefixLength(const Unit* p, const Unit* end) {
    if (p == end) {
        return 0;
    }
    const unsigned first = codeOf(*p);
    if (first == '$' || first == 'x' || first == 'X') {
        return 1;
    }
    // A lone "0" is decimal zero, not the start of a prefix.
    if (first == '0' && end - p >= 2) {
        const unsigned second = codeOf(p[1]);
        if (second == 'x' || second == 'X') {
            return 2;
        }
    }
    return 0;
}

template <typename Unit> std::optional<int32_t> parse(const Unit* p, const Unit* end) {
    bool negative = false;
    if (p != end && (codeOf(*p) == '+' || codeOf(*p) == '-')) {
        negative = codeOf(*p) == '-';
        ++p;
    }
    // The sign also applies to hex: "-$1" gives 0xFFFFFFFF, read as -1, and "$FFFFFFFF" is -1 as
    // well.
    if (const size_t prefix = hexPrefixLength(p, end); prefix > 0) {
        const std::optional<uint32_t> pattern = parseHexDigits(p + prefix, end);
        if (!pattern) {
            return std::nullopt;
        }
        // Two's complement negation modulo 2^32, then the pattern read as signed.
        const uint32_t result = negative ? 0u - *pattern : *pattern;
        return static_cast<int32_t>(result);
    }
    const std::optional<uint64_t> magnitude =
        parseDecimalDigits(p, end, negative ? largestNegativeMagnitude : largestPositive);
    if (!magnitude) {
        return std::nullopt;
    }
    // The int64 holds 2147483648 before negation, so the minus case lands exactly on the smallest
    // int32.
    const auto value = static_cast<int64_t>(*magnitude);
    return static_cast<int32_t>(negative ? -value : value);
}

} // namespace

std::optional<int32_t> parseInteger(std::u16string_view text) {
    return parse(text.data(), text.data() + text.size());
}

std::optional<int32_t> parseInteger(std::string_view bytes) {
    return parse(bytes.data(), bytes.data() + bytes.size());
}

} // namespace chisq
