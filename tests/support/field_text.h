#pragma once

// A number field as the bytes a text file writes for it, so that a test compares whole fields.

#include "textio/number_fields.h"

#include <string>

namespace chisq::test {

inline void appendField(std::string& out, const FieldText& field) {
    out.append(field.padding, ' ');
    out.append(field.text, field.length);
}

inline void appendIntegerField(std::string& out, int32_t value, int32_t width) {
    appendField(out, integerField(value, width));
}

inline void appendFixedField(std::string& out, long double value, int32_t width, int32_t decimals) {
    appendField(out, fixedField(value, width, decimals));
}

} // namespace chisq::test
