#pragma once

#include <functional>

namespace chisq {

// Runs one event handler. Whatever failure escapes it is shown with the exception display and
// goes no further, so it never unwinds through Qt's event loop and the window stays usable. A
// command the user cancelled (ECancelled) ends quietly.
void runGuarded(const std::function<void()>& handler);

} // namespace chisq
