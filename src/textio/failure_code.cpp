#include "textio/failure_code.h"

#include "textio/in_out_error.h"

#include <string>

namespace chisq {
namespace {

// The file's name is kept beside the code because the code-3 message names the file.
struct PendingFailure {
    int32_t code = 0;
    std::u16string fileName;
};

thread_local PendingFailure pending;

} // namespace

void recordFailure(int32_t code, std::u16string_view fileName) {
    pending.code = code;
    pending.fileName.assign(fileName);
}

int32_t pendingFailure() {
    return pending.code;
}

void clearFailure() {
    pending.code = 0;
    pending.fileName.clear();
}

void ioCheck() {
    if (pending.code == 0) {
        return;
    }
    const PendingFailure failure = std::move(pending);
    clearFailure();
    throw EInOutError(failure.code, failure.fileName);
}

} // namespace chisq
