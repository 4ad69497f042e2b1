// The count rule on arbitrary UTF-16 text: a count or EConvertError quoting the text, nothing
// else; a count read back from its decimal form is the same count.

#include "fuzz_input.h"
#include "table/count_rule.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string text(size / 2, u'\0');
    std::memcpy(text.data(), data, text.size() * 2);
    try {
        const int32_t count = chisq::parseCount(text);
        const std::string decimal = std::to_string(count);
        if (chisq::parseCount(std::u16string(decimal.begin(), decimal.end())) != count) {
            std::abort();
        }
    } catch (const chisq::EConvertError& e) {
        if (e.message() != u"''" + text + u"'' は整数ではありません") {
            std::abort();
        }
    }
    return 0;
}
