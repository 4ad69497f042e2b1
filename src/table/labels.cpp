/*
 * Builds the default row and column category labels from their number.
 */
#include "table/labels.h"

#include "textio/utf.h"

namespace chisq {

std::u16string rowLabel(int32_t n) {
    return u"行カテゴリー " + decimalText(n);
}

std::u16string columnLabel(int32_t n) {
    return u"列カテゴリー " + decimalText(n);
}

} // namespace chisq
