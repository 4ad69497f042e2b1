#pragma once

#include <cstdint>
#include <string>

namespace chisq {

std::u16string rowLabel(int32_t n);    // "行カテゴリー n"
std::u16string columnLabel(int32_t n); // "列カテゴリー n"

// What the row and column commands give every data cell they create; not a count.
inline constexpr std::u16string_view blankCell = u" ";

} // namespace chisq
