// The count rule on arbitrary UTF-16 text: a count or nothing, never a crash; a count read back
// from its decimal form is the same count.

#include "fuzz_input.h"
#include "table/count_rule.h"

#include <cstdlib>
#include <optional>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string text(size / 2, u'\0');
    std::memcpy(text.data(), data, text.size() * 2);
    if (const std::optional<int32_t> count = chisq::countOf(text)) {
        const std::string decimal = std::to_string(*count);
        if (chisq::countOf(std::u16string(decimal.begin(), decimal.end())) != count) {
            std::abort();
        }
    }
    return 0;
}
