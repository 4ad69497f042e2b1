#pragma once

class QApplication;

namespace chisq {

// What the program sets on its application object before it makes the window: the title as the
// name a taskbar or window list shows, Qt's own texts (the file dialogs' labels and buttons) in
// Japanese like the rest of the program, and the font faces the window names.
void prepareApplication(QApplication& application);

} // namespace chisq
