#pragma once

#include "textio/errors.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace chisq {

// A cell text that is not a count.
class EConvertError : public Exception {
  public:
    explicit EConvertError(std::u16string_view text); // "''<text>'' は整数ではありません"
};

// The one rule by which every command turns a cell text into a count: read up to the first NUL,
// skip leading ASCII spaces, then the number syntax of integer_syntax.h and nothing after it.
int32_t parseCount(std::u16string_view text);

// The same rule for a reader that goes on past a bad text: nothing instead of the exception.
std::optional<int32_t> countOf(std::u16string_view text);

} // namespace chisq
