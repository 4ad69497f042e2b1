#pragma once

#include <cstddef>
#include <cstdint>

namespace chisq {

// The longest text a field can have before its leading spaces: a sign, 37 integer digits, a
// point and 216 decimals.
inline constexpr size_t maxFieldText = 256;
inline constexpr int32_t maxFixedDecimals = 216;

// A field's text without the spaces that right-align it, and how many of those spaces precede it.
// Callers that stream the spaces need not hold a width's worth of them in memory.
struct FieldText {
    char text[maxFieldText];
    size_t length;
    size_t padding;
};

// The integer field: decimal, right-aligned in width; a wider number is written whole.
FieldText integerField(int32_t value, int32_t width);

// The fixed-point field with its 18/19-digit decimal string, its two roundings and the exponent
// form above 10^36. decimals is clamped to 0..216.
FieldText fixedField(long double value, int32_t width, int32_t decimals);

} // namespace chisq
