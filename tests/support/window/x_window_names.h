#pragma once

// The names the X server holds for a top-level window, read the way a window manager or a
// taskbar reads them (xprop of x11-utils). Empty everywhere but on an X server.

#include <QString>
#include <QStringList>

class QWidget;

namespace chisq::test {

struct XWindowNames {
    QString wmName;      // WM_NAME
    QString netWmName;   // _NET_WM_NAME, what window managers and taskbars show
    QStringList wmClass; // WM_CLASS: the instance name, then the class
};

// True when the window tests run on an X server (the xcb platform plugin).
bool onXServer();

XWindowNames xWindowNamesOf(const QWidget& window);

} // namespace chisq::test
