#include "textio/shortest_number.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fmt/format.h>

namespace chisq {
namespace {

// The digits come from Dragonbox (fmt's), which finds them in less than half the time of the
// standard library's search. They are laid out here as the standard library lays them out, with
// copies of a fixed size and without its digit-by-digit chain of divisions, which costs about as
// much as the search.

// 10^0 to 10^17.
constexpr auto powersOfTen = [] {
    std::array<uint64_t, 18> powers{};
    uint64_t power = 1;
    for (uint64_t& p : powers) {
        p = power;
        power *= 10;
    }
    return powers;
}();

constexpr char digitPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233"
                              "34353637383940414243444546474849505152535455565758596061626364656667"
                              "6869707172737475767778798081828384858687888990919293949596979899";

// A double's shortest digits number at most 17.
constexpr int maxDigits = 17;
// From 2^53 on, an integer's shortest digits need not be its exact value, and the standard
// library writes the exact value in the fixed form.
constexpr double firstInexactInteger = 9007199254740992.0;

int digitCount(uint64_t value) {
    // log10(2) ~ 1233 / 4096 gives the count or one less.
    const int estimate = int((std::bit_width(value | 1) * 1233) >> 12);
    return estimate + (value >= powersOfTen[estimate] ? 1 : 0);
}

// The eight digits of value < 10^8 at `out`, in pairs formed side by side from the value rather
// than one after another.
void writeEightDigits(char* out, uint32_t value) {
    const uint32_t high = value / 10000;
    const uint32_t low = value % 10000;
    std::memcpy(out, digitPairs + 2 * (high / 100), 2);
    std::memcpy(out + 2, digitPairs + 2 * (high % 100), 2);
    std::memcpy(out + 4, digitPairs + 2 * (low / 100), 2);
    std::memcpy(out + 6, digitPairs + 2 * (low % 100), 2);
}

// The significand in 17 places with leading zeros, then 19 zeros, so that any 17 places from
// where its digits begin are its digits and then zeros.
struct Places {
    char text[2 * maxDigits + 2];

    explicit Places(uint64_t significand) {
        const uint64_t rest = significand % powersOfTen[16];
        text[0] = char('0' + significand / powersOfTen[16]);
        writeEightDigits(text + 1, uint32_t(rest / powersOfTen[8]));
        writeEightDigits(text + 9, uint32_t(rest % powersOfTen[8]));
        std::memset(text + maxDigits, '0', sizeof text - maxDigits);
    }
};

} // namespace

char* shortestNumber(char* out, double value) {
    if (value == 0) {
        if (std::signbit(value)) {
            *out++ = '-';
        }
        *out++ = '0';
        return out;
    }
    const auto decimal = fmt::detail::dragonbox::to_decimal(value);
    if (decimal.exponent >= 0 && std::fabs(value) >= firstInexactInteger) {
        return std::to_chars(out, out + shortestNumberRoom, value).ptr;
    }
    if (value < 0) {
        *out++ = '-';
    }
    const int count = digitCount(decimal.significand);
    const Places places(decimal.significand);
    const char* digits = places.text + maxDigits - count;
    // value = digits x 10^exponent = d.ddd x 10^scientific
    const int exponent = decimal.exponent;
    const int scientific = exponent + count - 1;
    const int magnitude = std::abs(scientific);
    const int scientificLength = count + (count > 1 ? 1 : 0) + 2 + (magnitude >= 100 ? 3 : 2);
    const int fixedLength = exponent >= 0     ? count + exponent
                            : scientific >= 0 ? count + 1
                                              : count + 1 - scientific;
    if (fixedLength <= scientificLength) {
        if (exponent >= 0) {
            // An integer below 2^53, of 16 digits at most: its zeros are among the places.
            std::memcpy(out, digits, maxDigits);
            return out + fixedLength;
        }
        if (scientific >= 0) {
            const int whole = scientific + 1;
            std::memcpy(out, digits, maxDigits);
            out[whole] = '.';
            std::memcpy(out + whole + 1, digits + whole, maxDigits);
            return out + fixedLength;
        }
        // At most three zeros after the point: more would make the scientific form shorter.
        std::memcpy(out, "0.000", 5);
        std::memcpy(out + 1 - scientific, digits, maxDigits);
        return out + fixedLength;
    }
    *out = digits[0];
    out[1] = '.';
    std::memcpy(out + 2, digits + 1, maxDigits - 1);
    out += count > 1 ? count + 1 : 1;
    *out++ = 'e';
    *out++ = scientific < 0 ? '-' : '+';
    if (magnitude >= 100) {
        *out++ = char('0' + magnitude / 100);
    }
    std::memcpy(out, digitPairs + 2 * (magnitude % 100), 2);
    return out + 2;
}

} // namespace chisq
