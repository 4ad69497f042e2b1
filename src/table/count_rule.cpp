#include "table/count_rule.h"

#include "textio/integer_syntax.h"

#include <string>

namespace chisq {

EConvertError::EConvertError(std::u16string_view text)
    : Exception(u"''" + std::u16string(text) + u"'' は整数ではありません") {}

std::optional<int32_t> countOf(std::u16string_view text) {
    std::u16string_view number = text.substr(0, text.find(u'\0'));
    number.remove_prefix(std::min(number.find_first_not_of(u' '), number.size()));
    return parseInteger(number);
}

int32_t parseCount(std::u16string_view text) {
    if (const std::optional<int32_t> value = countOf(text)) {
        return *value;
    }
    throw EConvertError(text);
}

} // namespace chisq
