#pragma once

// What other programs do on the X desktop the window tests run on: the user's real keys and
// clicks (xdotool), and another program's end of the clipboard (xclip). Only on an X server.

#include <QByteArray>
#include <QPoint>
#include <QString>
#include <QStringList>

namespace chisq::test {

// Runs xdotool with the arguments, as input from the X server to whatever window has the focus
// or lies under the pointer.
void xdotool(const QStringList& arguments);

// A click of `button` (1 left, 3 right) at a point of the screen.
void xClick(QPoint global, int button);

// What the clipboard gives another program that asks for `target`. The window's event loop runs
// meanwhile, so that the program can answer as the owner.
QByteArray readXClipboard(const QString& target);

// Another program (xclip) takes the clipboard and offers the bytes as `target`, as a
// spreadsheet does.
void putOnXClipboard(const QByteArray& bytes, const QString& target);

} // namespace chisq::test
