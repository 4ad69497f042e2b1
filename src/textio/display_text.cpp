/*
 * Comparison is by UTF-16 unit, so a message ending in ',' or '-' stays unchanged.
 */
#include "textio/display_text.h"

namespace chisq {

std::u16string displayText(const Exception& error) {
    std::u16string text = error.message();
    if (!text.empty() && text.back() > u'.') {
        text += u'.';
    }
    return text;
}

} // namespace chisq
