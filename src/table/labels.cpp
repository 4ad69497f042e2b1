#include "table/labels.h"

#include <string_view>

namespace chisq {
namespace {

std::u16string numbered(std::u16string_view prefix, int32_t n) {
    const std::string digits = std::to_string(n);
    std::u16string text(prefix);
    text.append(digits.begin(), digits.end());
    return text;
}

} // namespace

std::u16string rowLabel(int32_t n) {
    return numbered(u"行カテゴリー ", n);
}

std::u16string columnLabel(int32_t n) {
    return numbered(u"列カテゴリー ", n);
}

} // namespace chisq
