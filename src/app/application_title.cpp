/*
 * Derives the message-box title from an executable path. It takes the part after the last slash,
 * cuts it at its first dot, and lowers every UTF-16 unit after the first through std::towlower.
 */
#include "app/application_title.h"

#include <cwctype>

namespace chisq {

namespace {

bool isSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDFFF;
}

// Surrogate halves carry no case of their own and stay as they are.
char16_t toLower(char16_t unit) {
    if (isSurrogate(unit)) {
        return unit;
    }
    const auto lower = std::towlower(static_cast<std::wint_t>(unit));
    // A result beyond one UTF-16 unit cannot be stored, so the unit is kept as it was.
    return lower <= 0xFFFF ? static_cast<char16_t>(lower) : unit;
}

std::u16string_view fileNameOf(std::u16string_view path) {
    const size_t slash = path.rfind(u'/');
    return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

std::u16string_view beforeFirstDot(std::u16string_view name) {
    return name.substr(0, name.find(u'.'));
}

} // namespace

std::u16string applicationTitle(std::u16string_view executablePath) {
    std::u16string title(beforeFirstDot(fileNameOf(executablePath)));
    // Starting at 1 leaves the first unit's case alone, so "ABC" gives "Abc".
    for (size_t i = 1; i < title.size(); ++i) {
        title[i] = toLower(title[i]);
    }
    return title;
}

} // namespace chisq
