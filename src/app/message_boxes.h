#pragma once

#include "textio/errors.h"

#include <QString>
#include <functional>

namespace chisq {

// A modal box with the text as given, no icon and one OK button, centred on the screen.
void showPlainMessage(const QString& text);

// A box like the plain one with the question icon and the buttons Yes and No, No the default.
// True when the user answered Yes.
bool askBeforeChange(const QString& question);

// How a failure that a command did not catch reaches the user: its display text (with the
// final "." rule), the stop icon and one OK button.
void showExceptionMessage(const Exception& error);

// Runs one event handler. Whatever failure escapes it is shown with the exception display and
// goes no further, so it never unwinds through Qt's event loop and the window stays usable. A
// command the user cancelled (ECancelled) ends quietly.
void runGuarded(const std::function<void()>& handler);

// Runs one command of the window (a button's handler, an item of the grid's menu) in that guard,
// one command at a time: a long command lets the event loop run while its progress dialog is
// up, and a click or key that slipped through then must not start a second command inside it.
void runCommand(const std::function<void()>& handler);

} // namespace chisq
