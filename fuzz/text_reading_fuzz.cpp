// Read an integer, read a line and skip to the next line, in an order the input chooses, on
// arbitrary bytes: no failure but 106, no CR, LF or Ctrl-Z in a line, and the end of the data
// reached by as many skips as there are bytes, after which every read finds it again.

#include "fuzz_input.h"
#include "textio/code_page.h"
#include "textio/io_errors.h"
#include "textio/text_file.h"

#include <cstdlib>

namespace {

// True when the step failed; only an unreadable integer may fail.
bool failed() {
    try {
        chisq::ioCheck();
    } catch (const chisq::EInOutError& e) {
        if (e.code() != chisq::io_code::invalidNumber) {
            std::abort();
        }
        return true;
    }
    return false;
}

void expect(bool condition) {
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const chisq::CodePage codePages[] = {chisq::CodePage("UTF-8"), chisq::CodePage("CP932")};
    chisq::fuzz::InputReader input(data, size);
    const auto choice = input.take<uint16_t>();
    const std::string_view bytes = input.rest();
    const std::u16string name = chisq::fuzz::fileHolding(bytes, "text.txt");

    chisq::TextFile file(codePages[choice & 1]);
    file.openRead(name);
    expect(!failed());
    unsigned order = choice >> 1;
    for (size_t i = 0; i < bytes.size(); ++i, order = order >> 2 | (order & 3) << 13) {
        switch (order & 3) {
        case 0:
            file.readInteger();
            failed();
            break;
        case 1: {
            const std::u16string line = file.readLine();
            expect(!failed());
            expect(line.find_first_of(u"\r\n\x1a") == std::u16string::npos);
            break;
        }
        default:
            file.skipLine();
            expect(!failed());
            break;
        }
    }
    // A skip that is not at the end consumes at least one byte.
    for (size_t i = 0; i <= bytes.size(); ++i) {
        file.skipLine();
    }
    expect(!failed());
    expect(file.readLine().empty() && file.readInteger() == 0 && !failed());
    file.close();
    expect(!failed());
    return 0;
}
