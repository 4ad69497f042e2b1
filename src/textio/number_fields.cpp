#include "textio/number_fields.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace chisq {
namespace {

// Values from 10^36 on are written in exponent form.
constexpr int32_t largestFixedExponent = 35;
constexpr int32_t exponentDigits = 4;
constexpr int32_t exponentFormOverhead = 8; // sign, point, E, exponent sign, four digits
constexpr int32_t minMantissaDigits = 2;
constexpr int32_t maxMantissaDigits = 18;

// The decimal string: one carry digit and 18 digits of the value scaled to 1 <= m < 16.
constexpr int32_t significantDigits = 18;
constexpr int32_t digitStringLength = significantDigits + 1;
constexpr long double digitScale = 1e17L;
constexpr uint64_t carryThreshold = 1'000'000'000'000'000'000u;

// Powers of ten as extended-precision literals, rounded once by the compiler: 10^i, 10^(32 i)
// and 10^(512 i). Their products reach every exponent the extended format can hold.
constexpr long double smallPowers[32] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,
                                         1e8L,  1e9L,  1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L,
                                         1e16L, 1e17L, 1e18L, 1e19L, 1e20L, 1e21L, 1e22L, 1e23L,
                                         1e24L, 1e25L, 1e26L, 1e27L, 1e28L, 1e29L, 1e30L, 1e31L};
constexpr long double mediumPowers[16] = {1e0L,   1e32L,  1e64L,  1e96L,  1e128L, 1e160L,
                                          1e192L, 1e224L, 1e256L, 1e288L, 1e320L, 1e352L,
                                          1e384L, 1e416L, 1e448L, 1e480L};
constexpr long double largePowers[10] = {1e0L,    1e512L,  1e1024L, 1e1536L, 1e2048L,
                                         1e2560L, 1e3072L, 1e3584L, 1e4096L, 1e4608L};

struct Scaled {
    long double mantissa; // 1 <= mantissa < 16, or the value itself below 10
    int32_t exponent;     // decimal exponent taken out of the value
};

// Each division rounds on its own, in the order that fixes the digits of every value.
long double divideByPowerOfTen(long double m, int32_t k) {
    const long double factors[] = {smallPowers[k % 32], mediumPowers[(k / 32) % 16],
                                   largePowers[k / 512]};
    for (const long double factor : factors) {
        if (factor != 1.0L) {
            m /= factor;
        }
    }
    return m;
}

// ilogb for a normal number, read straight from the 15-bit exponent of the x87 format: the call
// into the maths library costs more than the rest of the scaling.
int32_t binaryExponent(long double normal) {
    static_assert(std::numeric_limits<long double>::digits == 64, "x87 extended format");
    struct Bits {
        uint64_t significand;
        uint16_t signAndExponent;
    };
    Bits bits;
    std::memcpy(&bits, &normal, sizeof bits);
    constexpr int32_t exponentBias = 16383;
    return int32_t(bits.signAndExponent & 0x7FFF) - exponentBias;
}

// Only values of 10 or more are scaled, so every mantissa seen here is a normal number.
Scaled scale(long double a) {
    Scaled scaled{a, 0};
    if (a < 10.0L) {
        return scaled;
    }
    for (;;) {
        // floor(b * log10(2)) from below, with the constant 19728 / 65536.
        const int32_t k = binaryExponent(scaled.mantissa) * 19728 / 65536;
        if (k == 0) {
            return scaled;
        }
        scaled.mantissa = divideByPowerOfTen(scaled.mantissa, k);
        scaled.exponent += k;
    }
}

// m * 10^17 rounded to an integer, halves to even, whatever the floating-point rounding mode.
uint64_t roundedDigits(long double m) {
    const long double product = m * digitScale;
    const long double whole = std::trunc(product);
    const long double fraction = product - whole;
    auto digits = static_cast<uint64_t>(whole);
    if (fraction > 0.5L || (fraction == 0.5L && digits % 2 == 1)) {
        ++digits;
    }
    return digits;
}

// The digit string S, with room for the zeros appended for long fractions.
struct DigitString {
    char digits[digitStringLength + maxFieldText];
    int32_t length;
};

// "00" to "99": two digits per division, in 32 bits, halve the cost of the digit string, which
// is most of a report's layout.
constexpr std::array<char, 200> digitPairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();
constexpr uint64_t nineDigitScale = 1'000'000'000;

// value < 10^9 as nine digits, leading zeros included.
void putNineDigits(char* out, uint32_t value) {
    for (int i = 7; i >= 1; i -= 2) {
        const uint32_t pair = value % 100;
        value /= 100;
        out[i] = digitPairs[2 * pair];
        out[i + 1] = digitPairs[2 * pair + 1];
    }
    out[0] = static_cast<char>('0' + value);
}

// Not zeroed: keepDigits writes every character past the 19 before anything reads it.
DigitString digitString(long double m) {
    DigitString s;
    uint64_t digits = roundedDigits(m);
    s.digits[0] = '0';
    if (digits >= carryThreshold) {
        s.digits[0] = '1';
        digits -= carryThreshold;
    }
    putNineDigits(s.digits + 1, static_cast<uint32_t>(digits / nineDigitScale));
    putNineDigits(s.digits + 1 + 9, static_cast<uint32_t>(digits % nineDigitScale));
    s.length = digitStringLength;
    return s;
}

// Keeps characters 0..n: rounds half away from zero at n from character n + 1, or pads with
// zeros when n reaches past the significant digits.
void keepDigits(DigitString& s, int32_t n) {
    if (n >= significantDigits) {
        std::fill(s.digits + digitStringLength, s.digits + n + 1, '0');
    } else if (s.digits[n + 1] >= '5') {
        int32_t i = n;
        while (s.digits[i] == '9') {
            s.digits[i] = '0';
            --i;
        }
        ++s.digits[i];
    }
    s.length = n + 1;
}

class TextBuilder {
  public:
    explicit TextBuilder(FieldText& field) : field_(field) { field_.length = 0; }
    void put(char c) { field_.text[field_.length++] = c; }
    void put(const char* text, size_t length) {
        std::memcpy(field_.text + field_.length, text, length);
        field_.length += length;
    }

  private:
    FieldText& field_;
};

void padToWidth(FieldText& field, int32_t width) {
    field.padding = width > 0 && static_cast<size_t>(width) > field.length
                        ? static_cast<size_t>(width) - field.length
                        : 0;
}

void writeNotANumber(FieldText& field, long double value) {
    const char* text = std::isnan(value) ? "Nan" : std::signbit(value) ? "-Inf" : "+Inf";
    TextBuilder(field).put(text, std::strlen(text));
}

void writeExponentForm(FieldText& field, const Scaled& scaled, bool negative, int32_t width) {
    const auto k = static_cast<int32_t>(std::clamp<int64_t>(int64_t{width} - exponentFormOverhead,
                                                            minMantissaDigits, maxMantissaDigits));
    DigitString s = digitString(scaled.mantissa);
    keepDigits(s, k);
    const bool carried = s.digits[0] == '1';
    const char* mantissa = carried ? s.digits : s.digits + 1;
    int32_t exponent = scaled.exponent + (carried ? 1 : 0);

    TextBuilder text(field);
    text.put(negative ? '-' : ' ');
    text.put(mantissa[0]);
    text.put('.');
    text.put(mantissa + 1, static_cast<size_t>(k - 1));
    text.put('E');
    text.put('+'); // only values of 10^36 and more take this form
    char digits[exponentDigits];
    for (int32_t i = exponentDigits - 1; i >= 0; --i) {
        digits[i] = static_cast<char>('0' + exponent % 10);
        exponent /= 10;
    }
    text.put(digits, exponentDigits);
}

void writeFixedForm(FieldText& field, const Scaled& scaled, bool negative, int32_t decimals) {
    const int32_t n = scaled.exponent + 1 + decimals;
    DigitString s = digitString(scaled.mantissa);
    keepDigits(s, n);
    const int32_t integerStart = s.digits[0] == '1' ? 0 : 1;
    const int32_t fractionStart = scaled.exponent + 2;

    TextBuilder text(field);
    if (negative) {
        text.put('-');
    }
    text.put(s.digits + integerStart, static_cast<size_t>(fractionStart - integerStart));
    if (decimals > 0) {
        text.put('.');
        text.put(s.digits + fractionStart, static_cast<size_t>(decimals));
    }
}

// The fast path: values whose text has at most 15 digits and at most 9 decimals. The exact
// digits are the value's 18 or 19 significant digits rounded half up at the last decimal; those
// digits are within a relative 10^-17 of the value, so unless the value times 10^decimals lies
// next to a half, rounding the value itself gives the same text. Near a half the exact steps run.
constexpr int32_t quickMaxDecimals = 9;
constexpr long double quickLimit = 1e15L;
// Well above the error of the digit string and of the scaling (about 10^-17, relative).
constexpr long double quickMargin = 0x1p-50L;

bool writeQuickFixedForm(FieldText& field, long double value, int32_t decimals) {
    if (decimals > quickMaxDecimals) {
        return false;
    }
    const long double scaled = std::fabs(value) * smallPowers[decimals];
    if (!(scaled < quickLimit)) {
        return false; // also a NaN or an infinity
    }
    const auto whole = static_cast<uint64_t>(scaled);
    const long double fraction = scaled - static_cast<long double>(whole);
    const long double margin = std::max(scaled, smallPowers[decimals + 1]) * quickMargin;
    if (std::fabs(fraction - 0.5L) <= margin) {
        return false;
    }
    const uint64_t rounded = whole + (fraction > 0.5L ? 1 : 0);
    char digits[20];
    char* end = digits + sizeof digits;
    char* start = end;
    uint64_t rest = rounded;
    for (int32_t i = 0; i < decimals; ++i) {
        *--start = static_cast<char>('0' + rest % 10);
        rest /= 10;
    }
    const char* fractionStart = start;
    do {
        *--start = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);

    TextBuilder text(field);
    if (std::signbit(value)) {
        text.put('-');
    }
    text.put(start, static_cast<size_t>(fractionStart - start));
    if (decimals > 0) {
        text.put('.');
        text.put(fractionStart, static_cast<size_t>(end - fractionStart));
    }
    return true;
}

} // namespace

FieldText integerField(int32_t value, int32_t width) {
    FieldText field;
    field.length =
        size_t(std::to_chars(field.text, field.text + maxFieldText, value).ptr - field.text);
    padToWidth(field, width);
    return field;
}

FieldText fixedField(long double value, int32_t width, int32_t decimals) {
    FieldText field;
    if (writeQuickFixedForm(field, value, std::clamp(decimals, 0, maxFixedDecimals))) {
        padToWidth(field, width);
        return field;
    }
    if (std::isnan(value) || std::isinf(value)) {
        writeNotANumber(field, value);
    } else {
        const Scaled scaled = scale(std::fabs(value));
        const bool negative = std::signbit(value);
        if (scaled.exponent > largestFixedExponent) {
            writeExponentForm(field, scaled, negative, width);
        } else {
            writeFixedForm(field, scaled, negative, std::clamp(decimals, 0, maxFixedDecimals));
        }
    }
    padToWidth(field, width);
    return field;
}

} // namespace chisq
