/*
 * Exception constructors; the floating-point failures carry fixed Japanese messages.
 */
#include "textio/exception.h"

#include "textio/utf.h"

namespace chisq {

// Declaration order fills message_ before utf8_ converts it.
Exception::Exception(std::u16string message)
    : message_(std::move(message)), utf8_(utf16ToUtf8(message_)) {}

EInvalidOp::EInvalidOp() : Exception(u"不正な浮動小数点数演算命令") {}

EZeroDivide::EZeroDivide() : Exception(u"0 による浮動小数点数除算") {}

} // namespace chisq
