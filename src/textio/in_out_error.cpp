/*
 * Turns an I/O error code into the user-visible message and builds EInOutError from it. Codes with
 * a message of their own get fixed text, code 3 appends the file name, and any other code shows
 * its number in a generic message; the exception keeps the code beside that message.
 */
#include "textio/in_out_error.h"

#include <string>

namespace chisq {
namespace {

// Widens each byte to one UTF-16 unit, which is right only for ASCII, as std::to_string gives.
std::u16string asciiToUtf16(const std::string& ascii) {
    return {ascii.begin(), ascii.end()};
}

} // namespace

std::u16string inOutErrorMessage(int32_t code, std::u16string_view fileName) {
    switch (code) {
    case io_code::fileNotFound:
        return u"ファイルが見つかりません";
    case io_code::pathNotFound:
        return u"不正なファイル名 - " + std::u16string(fileName);
    case io_code::tooManyOpenFiles:
        return u"開かれたファイルが多すぎます。";
    case io_code::accessDenied:
        return u"ファイルへのアクセスが拒否されました";
    case io_code::readPastEnd:
        return u"ファイルの末尾以降を読み込みました";
    case io_code::diskFull:
        return u"ディスクがいっぱいです";
    case io_code::invalidNumber:
        return u"入力値が数値ではありません";
    default:
        return u"I/O エラー (" + asciiToUtf16(std::to_string(code)) + u")";
    }
}

EInOutError::EInOutError(int32_t code, std::u16string_view fileName)
    : Exception(inOutErrorMessage(code, fileName)), code_(code) {}

} // namespace chisq
