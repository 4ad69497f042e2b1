#include "app/handler_guard.h"

#include "app/message_boxes.h"
#include "table/progress.h"
#include "textio/errors.h"
#include "textio/utf.h"

#include <exception>

namespace chisq {

void runGuarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const ECancelled&) {
        // The user stopped the command; nothing changed, and there is nothing to tell.
    } catch (const Exception& error) {
        showExceptionMessage(error);
    } catch (const std::exception& error) {
        showExceptionMessage(Exception(utf8ToUtf16(error.what())));
    }
}

} // namespace chisq
