#pragma once

#include <string>
#include <string_view>

namespace chisq {

// The name every message box carries: the executable's file name up to its first ".", with
// every character after the first in lower case by the Unicode rules, whatever the locale
// ("/opt/ABC.Def.EXE" gives "Abc").
std::u16string applicationTitle(std::u16string_view executablePath);

} // namespace chisq
