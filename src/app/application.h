#pragma once

#include <QString>
#include <string>
#include <string_view>

class QApplication;

namespace chisq {

// The name every message box carries: the executable's file name up to its first ".", with
// every character after the first in lower case by the Unicode rules, whatever the locale
// ("/opt/ABC.Def.EXE" gives "Abc").
std::u16string applicationTitle(std::u16string_view executablePath);

// The title of the running executable: the caption of every message box.
QString applicationTitleText();

// What the program sets on its application object before it makes the window: the title as the
// name of the program's windows to the desktop, Qt's own texts (the file dialogs' labels and
// buttons) in Japanese like the rest of the program, the font faces the window names, and a heap
// that keeps what it frees for reuse.
void prepareApplication(QApplication& application);

} // namespace chisq
