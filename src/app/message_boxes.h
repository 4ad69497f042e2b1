#pragma once

#include "textio/errors.h"

#include <QString>

namespace chisq {

// The caption of every message box: the title derived from the running executable's name.
QString applicationTitleText();

// A modal box with the text as given, no icon and one OK button, centred on the screen.
void showPlainMessage(const QString& text);

// How a failure that a command did not catch reaches the user: its display text (with the
// final "." rule), the stop icon and one OK button.
void showExceptionMessage(const Exception& error);

} // namespace chisq
