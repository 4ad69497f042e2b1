// The fixed-point field on arbitrary extended-precision bit patterns, widths and decimals: the
// text is never shorter than the width, is right-aligned by spaces, and holds digits only where
// a number's digits belong: [-]digits[.decimals], the exponent form, or Nan/+Inf/-Inf.

#include "fuzz_input.h"
#include "textio/number_fields.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// Any failed property ends the run with abort, which the fuzzing engine reports as a crash for the
// input that caused it.
void expect(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// An empty run counts as no digits, so a lone "-", a leading "." or an "E" with nothing after it
// fails the form checks.
bool allDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

// " d.dddE+dddd" or "-d.dddE-dddd"
bool isExponentForm(std::string_view text) {
    // The exponent must be a sign and exactly four digits: in " 1.234E+0005" the size is 12 and
    // 'E' sits at 6, so e + 6 == 12. The shortest match, " d.dE+dddd", is 10 characters.
    const size_t e = text.find('E');
    if (text.size() < 10 || e == std::string_view::npos || e + 6 != text.size()) {
        return false;
    }
    return (text[0] == ' ' || text[0] == '-') && allDigits(text.substr(1, 1)) && text[2] == '.' &&
           allDigits(text.substr(3, e - 3)) && (text[e + 1] == '+' || text[e + 1] == '-') &&
           allDigits(text.substr(e + 2));
}

// "[-]digits" with "." and exactly `decimals` digits when decimals > 0.
bool isPlainForm(std::string_view text, int32_t decimals) {
    // The sign is dropped first so that the digit checks see only the magnitude.
    if (!text.empty() && text[0] == '-') {
        text.remove_prefix(1);
    }
    if (decimals == 0) {
        return allDigits(text);
    }
    const size_t point = text.find('.');
    return point != std::string_view::npos && allDigits(text.substr(0, point)) &&
           allDigits(text.substr(point + 1)) && text.size() - point - 1 == size_t(decimals);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    chisq::fuzz::InputReader input(data, size);
    // Only the ten bytes of the extended-precision pattern come from the input; any further bytes
    // of the long double stay zero.
    unsigned char bits[sizeof(long double)] = {};
    for (size_t i = 0; i < 10; ++i) {
        bits[i] = input.take<uint8_t>();
    }
    long double value;
    std::memcpy(&value, bits, sizeof value);
    // Both come from 16-bit values, so negative and very large widths and decimals are all tried.
    const int32_t width = input.take<int16_t>();
    const int32_t decimals = input.take<int16_t>();

    const chisq::FieldText field = chisq::fixedField(value, width, decimals);
    expect(field.length > 0 && field.length <= chisq::maxFieldText);
    expect(width <= 0 || field.length + field.padding >= size_t(width));
    // Padding must be exactly the shortfall: width 8 and length 5 give 3, width 3 and length 5
    // give 0. Exponent-form text is exempt from this rule.
    expect(field.padding ==
               (width > 0 ? size_t(std::max<int64_t>(width - int64_t(field.length), 0)) : 0) ||
           isExponentForm(std::string_view(field.text, field.length)));

    const std::string_view text(field.text, field.length);
    // Requested decimals are clamped before being compared with the plain form, so -5 expects none
    // and anything above maxFixedDecimals expects that maximum.
    const int32_t shownDecimals = std::clamp(decimals, 0, chisq::maxFixedDecimals);
    if (std::isnan(value)) {
        expect(text == "Nan");
    } else if (std::isinf(value)) {
        expect(text == (value > 0 ? "+Inf" : "-Inf"));
    } else {
        expect(isPlainForm(text, shownDecimals) || isExponentForm(text));
        // The sign shown follows the sign bit, so negative zero must also begin with '-'.
        expect(std::signbit(value) == (text[0] == '-'));
    }
    return 0;
}
