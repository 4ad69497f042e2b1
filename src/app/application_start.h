#pragma once

class QApplication;

namespace chisq {

// What the program sets on its application object before it makes the window: the title as the
// name a taskbar or window list shows, Qt's own texts (the file dialogs' labels and buttons) in
// Japanese like the rest of the program, the font faces the window names, and a heap that keeps
// what it frees for reuse.
void prepareApplication(QApplication& application);

} // namespace chisq
