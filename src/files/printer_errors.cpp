/*
 * Builds the messages of the printer and system exceptions: a fixed text for each printer reason,
 * and for a system error a fixed prefix with the code in decimal.
 */
#include "files/printer_errors.h"

#include <string>

namespace chisq {

namespace {

std::u16string printerMessage(EPrinter::Reason reason) {
    switch (reason) {
    case EPrinter::Reason::NoDefaultPrinter:
        return u"デフォルト プリンタが存在しません";
    case EPrinter::Reason::InvalidPrinter:
        return u"選択したプリンタは有効ではありません";
    case EPrinter::Reason::AlreadyPrinting:
        return u"現在印刷中です";
    }
    return {};
}

std::u16string decimal(int32_t value) {
    // Each digit and sign is ASCII, so widening it unit by unit keeps it; -5 gives u"-5".
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

} // namespace

EPrinter::EPrinter(Reason reason) : Exception(printerMessage(reason)), reason_(reason) {}

// The message is the prefix, the code, ".", a line break, then the system's own text.
EOSError::EOSError(int32_t code, std::u16string_view systemMessage)
    : Exception(u"システムエラー。コード：" + decimal(code) + u".\n" +
                std::u16string(systemMessage)),
      code_(code) {}

} // namespace chisq
