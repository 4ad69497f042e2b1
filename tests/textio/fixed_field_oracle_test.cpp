// The fixed-point field checked against a second, independent derivation of the same digits:
// extended-precision arithmetic done here in integers (every rounding to 64 significant bits
// made explicitly, nearest-even), powers of ten taken from glibc's correctly rounded strtold,
// and the final roundings done on whole numbers instead of digit characters.

#include "support/field_text.h"
#include "textio/number_fields.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <string>

namespace chisq {
namespace {

using u128 = unsigned __int128;

// A non-negative extended value: significand × 2^exponent.
struct Extended {
    uint64_t significand;
    int exponent;
};

constexpr int exponentBias = 16383;
constexpr int fractionBits = 63;

Extended decompose(long double x) {
    unsigned char bytes[sizeof(long double)] = {};
    std::memcpy(bytes, &x, 10);
    Extended e{};
    std::memcpy(&e.significand, bytes, 8);
    const int field = (bytes[8] | (bytes[9] << 8)) & 0x7FFF;
    e.exponent = (field == 0 ? 1 : field) - exponentBias - fractionBits;
    return e;
}

long double compose(bool negative, int field, uint64_t significand) {
    unsigned char bytes[sizeof(long double)] = {};
    std::memcpy(bytes, &significand, 8);
    const int signAndExponent = (negative ? 0x8000 : 0) | field;
    bytes[8] = static_cast<unsigned char>(signAndExponent & 0xFF);
    bytes[9] = static_cast<unsigned char>(signAndExponent >> 8);
    long double x;
    std::memcpy(&x, bytes, sizeof x);
    return x;
}

int bitLength(u128 v) {
    const auto high = static_cast<uint64_t>(v >> 64);
    return high != 0 ? 64 + std::bit_width(high) : std::bit_width(static_cast<uint64_t>(v));
}

// v >> shift, rounded to nearest with ties to even.
u128 shiftRounded(u128 v, int shift) {
    if (shift <= 0) {
        return v;
    }
    if (shift >= 128) {
        return 0;
    }
    const u128 kept = v >> shift;
    const u128 rest = v & ((u128(1) << shift) - 1);
    const u128 half = u128(1) << (shift - 1);
    return kept + (rest > half || (rest == half && (kept & 1)) ? 1 : 0);
}

// value × 2^exponent rounded to 64 significant bits.
Extended roundToExtended(u128 value, int exponent) {
    const int excess = bitLength(value) - 64;
    if (excess <= 0) {
        return {static_cast<uint64_t>(value), exponent};
    }
    u128 rounded = shiftRounded(value, excess);
    exponent += excess;
    if (bitLength(rounded) > 64) {
        rounded >>= 1;
        ++exponent;
    }
    return {static_cast<uint64_t>(rounded), exponent};
}

// a / b rounded to 64 significant bits; both normalised (top bit set), so the quotient of the
// significands has 64 or 65 bits.
Extended divide(Extended a, Extended b) {
    const u128 numerator = u128(a.significand) << 64;
    u128 quotient = numerator / b.significand;
    u128 remainder = numerator % b.significand; // over b.significand
    u128 denominator = b.significand;
    int exponent = a.exponent - 64 - b.exponent;
    if (bitLength(quotient) > 64) {
        remainder += (quotient & 1) * denominator; // over 2 * b.significand now
        denominator *= 2;
        quotient >>= 1;
        ++exponent;
    }
    const u128 twice = remainder * 2;
    if (twice > denominator || (twice == denominator && (quotient & 1))) {
        ++quotient;
    }
    if (bitLength(quotient) > 64) {
        quotient >>= 1;
        ++exponent;
    }
    return {static_cast<uint64_t>(quotient), exponent};
}

int binaryExponent(Extended e) {
    return bitLength(e.significand) - 1 + e.exponent;
}

// Each power read once: the oracle runs on millions of values.
Extended powerOfTen(int k) {
    static std::map<int, Extended> known;
    const auto found = known.find(k);
    if (found != known.end()) {
        return found->second;
    }
    const std::string text = "1e" + std::to_string(k);
    return known[k] = decompose(std::strtold(text.c_str(), nullptr));
}

struct Scaled {
    Extended m;
    int e;
};

Scaled scaleOracle(long double a) {
    Scaled s{decompose(a), 0};
    if (a < 10.0L) {
        return s;
    }
    for (;;) {
        const int k = binaryExponent(s.m) * 19728 / 65536;
        if (k == 0) {
            return s;
        }
        for (const int power : {k % 32, 32 * ((k / 32) % 16), 512 * (k / 512)}) {
            if (power != 0) {
                s.m = divide(s.m, powerOfTen(power));
            }
        }
        s.e += k;
    }
}

// m × 10^17 rounded to extended precision, then to an integer with ties to even.
uint64_t digitsOracle(Extended m) {
    const Extended product =
        roundToExtended(u128(m.significand) * 100000000000000000ull, m.exponent);
    if (product.exponent >= 0) {
        return static_cast<uint64_t>(u128(product.significand) << product.exponent);
    }
    return static_cast<uint64_t>(shiftRounded(product.significand, -product.exponent));
}

uint64_t powerOf10(int n) {
    uint64_t p = 1;
    while (n-- > 0) {
        p *= 10;
    }
    return p;
}

// D / 10^drop, rounded half up.
uint64_t dropDigits(uint64_t d, int drop) {
    if (drop <= 0) {
        return d;
    }
    const uint64_t unit = powerOf10(drop);
    return d / unit + (d % unit * 2 >= unit ? 1 : 0);
}

std::string pad(std::string text, int32_t width) {
    if (width > 0 && text.size() < static_cast<size_t>(width)) {
        text.insert(0, static_cast<size_t>(width) - text.size(), ' ');
    }
    return text;
}

std::string fixedOracle(long double x, int32_t width, int32_t decimals) {
    if (std::isnan(x)) {
        return pad("Nan", width);
    }
    if (std::isinf(x)) {
        return pad(x < 0 ? "-Inf" : "+Inf", width);
    }
    const bool negative = std::signbit(x);
    const Scaled s = scaleOracle(std::fabs(x));
    const uint64_t d = digitsOracle(s.m);
    if (s.e > 35) {
        const int k = std::clamp(width - 8, 2, 18);
        uint64_t q = dropDigits(d, 18 - k);
        int exponent = s.e;
        if (q >= powerOf10(k)) {
            q /= 10; // the carry digit leads; the last kept digit falls away unrounded
            ++exponent;
        }
        const std::string mantissa = std::to_string(q + powerOf10(k)).substr(1);
        char exponentText[16];
        std::snprintf(exponentText, sizeof exponentText, "E+%04d", exponent);
        return pad(std::string(negative ? "-" : " ") + mantissa[0] + "." + mantissa.substr(1) +
                       exponentText,
                   width);
    }
    const int places = std::clamp(decimals, 0, 216);
    // The value times 10^places as a whole number, written out in decimal.
    const int n = s.e + 1 + places;
    std::string whole = n < 18 ? std::to_string(dropDigits(d, 18 - n))
                               : std::to_string(d) + std::string(static_cast<size_t>(n - 18), '0');
    if (whole.size() < static_cast<size_t>(places) + 1) {
        whole.insert(0, static_cast<size_t>(places) + 1 - whole.size(), '0');
    }
    std::string text = negative ? "-" : "";
    text += whole.substr(0, whole.size() - static_cast<size_t>(places));
    if (places > 0) {
        text += "." + whole.substr(whole.size() - static_cast<size_t>(places));
    }
    return pad(text, width);
}

std::string implementation(long double x, int32_t width, int32_t decimals) {
    std::string out;
    test::appendFixedField(out, x, width, decimals);
    return out;
}

class FixedFieldOracle : public testing::Test {
  protected:
    std::mt19937_64 random{20240611};

    uint64_t bits() { return random(); }
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

    // Any finite value: every exponent the format has, subnormals included.
    long double anyFinite() {
        const int field = between(0, 0x7FFE);
        const uint64_t significand = field == 0 ? bits() >> 1 : bits() | (uint64_t(1) << 63);
        return compose(between(0, 1) == 1, field, significand);
    }

    // A value where counts and frequencies live: below 10^7, often below 10.
    long double everyday() {
        const int field = between(exponentBias - 40, exponentBias + 23);
        return compose(between(0, 3) == 0, field, bits() | (uint64_t(1) << 63));
    }

    // A decimal with a few places, just around a rounding boundary.
    long double nearHalf() {
        const long double base = static_cast<long double>(between(0, 999999)) / 1000.0L + 0.0005L;
        const long double nudged[] = {base, std::nextafter(base, 0.0L), std::nextafter(base, 1e9L)};
        return nudged[between(0, 2)];
    }

    int32_t decimals() {
        const int pick = between(0, 9);
        return pick < 7 ? between(0, 4) : pick < 9 ? between(5, 20) : between(21, 230);
    }

    void compare(long double x, int32_t width, int32_t places) {
        const std::string expected = fixedOracle(x, width, places);
        const std::string written = implementation(x, width, places);
        if (written != expected) { // the value is shown only then: printing it costs more
            char shown[64];
            std::snprintf(shown, sizeof shown, "%.21Lg", x);
            ASSERT_EQ(written, expected) << shown << " width " << width << " decimals " << places;
        }
    }

    // x moved by steps units in the last place of its significand, within its binade.
    static long double nudged(long double x, int steps) {
        uint64_t significand;
        std::memcpy(&significand, &x, sizeof significand);
        const uint64_t moved = significand + static_cast<uint64_t>(static_cast<int64_t>(steps));
        if ((moved >> 63) != (significand >> 63)) {
            return x;
        }
        std::memcpy(&x, &moved, sizeof moved);
        return x;
    }
};

TEST_F(FixedFieldOracle, AgreesOnValuesOfEveryMagnitude) {
    for (int i = 0; i < 100000; ++i) {
        compare(anyFinite(), between(0, 30), decimals());
    }
}

TEST_F(FixedFieldOracle, AgreesOnEverydayValues) {
    for (int i = 0; i < 100000; ++i) {
        compare(everyday(), between(0, 12), decimals());
    }
}

TEST_F(FixedFieldOracle, AgreesNearRoundingBoundaries) {
    for (int i = 0; i < 50000; ++i) {
        compare(nearHalf(), between(0, 10), between(0, 4));
    }
}

TEST_F(FixedFieldOracle, AgreesAroundTheExponentFormBoundary) {
    for (int i = 0; i < 20000; ++i) {
        const long double x =
            std::ldexp(static_cast<long double>(bits() | 1) / 0x1p64L, between(110, 130));
        compare(x, between(0, 30), decimals());
    }
}

// Values of the kind a report writes, where the field takes its short way, and values just around
// the halves where it must not: expected frequencies T x U / N, plain decimals, and halves at
// every number of places nudged by a few units in the last place. CHISQ_FIXED_FIELD_VALUES sets
// how many (scripts/bench.sh --long runs a hundred million).
TEST_F(FixedFieldOracle, AgreesOnMillionsOfShortFields) {
    const long double powersOfTen[] = {1e0L, 1e1L, 1e2L, 1e3L, 1e4L, 1e5L,
                                       1e6L, 1e7L, 1e8L, 1e9L, 1e10L};
    const char* setting = std::getenv("CHISQ_FIXED_FIELD_VALUES");
    const long total = setting != nullptr ? std::atol(setting) : 3'000'000;
    for (long i = 0; i < total; ++i) {
        long double x = 0;
        int32_t places = between(0, 10);
        switch (i % 4) {
        case 0: { // an expected frequency
            const auto rowTotal = static_cast<int64_t>(bits() % 2'000'000'000);
            const auto colTotal = static_cast<int64_t>(bits() % 2'000'000'000);
            const auto grand = static_cast<int64_t>(bits() % 2'000'000'000) + 1;
            x = static_cast<long double>(static_cast<__int128>(rowTotal >> between(0, 30)) *
                                         (colTotal >> between(0, 30))) /
                static_cast<long double>(grand >> between(0, 30) | 1);
            places = between(0, 3);
            break;
        }
        case 1: // any value of up to 16 digits
            x = std::ldexp(static_cast<long double>(bits() | 1) / 0x1p64L, between(-70, 54));
            break;
        case 2: { // a half at the last place, a few units in the last place away
            const long double half =
                (static_cast<long double>(bits() % 100'000'000'000ull) + 0.5L) /
                powersOfTen[places];
            x = nudged(half, between(-40, 40));
            break;
        }
        case 3: // around the largest value with a short text
            x = std::ldexp(static_cast<long double>(bits() | 1) / 0x1p64L, between(45, 52)) /
                powersOfTen[places];
            break;
        }
        if (between(0, 7) == 0) {
            x = -x;
        }
        compare(x, between(0, 10), places);
    }
}

TEST_F(FixedFieldOracle, SeventeenPlacesMatchTheExactExpansion) {
    // The oracle's digit string against glibc's exact decimal expansion: the two may differ only
    // where rounding the product to 64 bits first moved it across a half.
    int differing = 0;
    for (int i = 0; i < 100000; ++i) {
        const long double x =
            std::ldexp(static_cast<long double>(bits() | 1) / 0x1p64L, between(-10, 3));
        char expansion[128];
        std::snprintf(expansion, sizeof expansion, "%.60Lf", x);
        const std::string text = expansion;
        const size_t point = text.find('.');
        const std::string kept = text.substr(0, point) + text.substr(point + 1, 17);
        const std::string rest = text.substr(point + 18);
        uint64_t exact = std::stoull(kept);
        const bool above = rest > "5" + std::string(rest.size() - 1, '0');
        const bool tie = rest == "5" + std::string(rest.size() - 1, '0');
        if (above || (tie && exact % 2 == 1)) {
            ++exact;
        }
        const uint64_t emulated = digitsOracle(decompose(x));
        if (emulated != exact) {
            ++differing;
            ASSERT_TRUE(emulated + 1 == exact || exact + 1 == emulated) << expansion;
            // Only a value within 1/16 of a half can be moved across it.
            const int nearHalf = std::stoi(rest.substr(0, 3));
            EXPECT_TRUE(nearHalf >= 437 && nearHalf <= 562) << expansion;
        }
    }
    EXPECT_LT(differing, 5000);
}

} // namespace
} // namespace chisq
