#pragma once

#include <cstdint>
#include <string>

namespace chisq {

// The integer field: decimal, right-aligned in width; a wider number is written whole.
void appendIntegerField(std::string& out, int32_t value, int32_t width);

// The fixed-point field with its 18/19-digit decimal string, its two roundings and the exponent
// form above 10^36. decimals is clamped to 0..216.
void appendFixedField(std::string& out, long double value, int32_t width, int32_t decimals);

} // namespace chisq
