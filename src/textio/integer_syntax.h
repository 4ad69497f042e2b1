#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace chisq {

// The number syntax shared by the count rule and read an integer: an optional sign, then a
// hexadecimal number ($, x, X, 0x or 0X and up to eight significant hex digits, taken as a 32-bit
// pattern) or a decimal number within the 32-bit signed range, followed by nothing.
// Works on UTF-16 text and on raw bytes (only ASCII can be valid, so bytes need no conversion).
std::optional<int32_t> parseInteger(std::u16string_view text);
std::optional<int32_t> parseInteger(std::string_view bytes);

} // namespace chisq
