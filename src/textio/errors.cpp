/*
 * Exception constructors and the user-facing form of a message.
 */
#include "textio/errors.h"

#include "textio/utf.h"

namespace chisq {

// message_ is declared before utf8_, so the conversion reads the moved-in text.
Exception::Exception(std::u16string message)
    : message_(std::move(message)), utf8_(utf16ToUtf8(message_)) {}

EInvalidOp::EInvalidOp() : Exception(u"不正な浮動小数点数演算命令") {}

EZeroDivide::EZeroDivide() : Exception(u"0 による浮動小数点数除算") {}

std::u16string displayText(const Exception& error) {
    std::u16string text = error.message();
    if (!text.empty() && text.back() > u'.') {
        text += u'.';
    }
    return text;
}

} // namespace chisq
