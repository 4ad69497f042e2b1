/*
 * Helpers the command-line programs share: locale-encoded lines on a stream, file names from
 * arguments, and the message and exit code of the exception being handled.
 */
#include "command_line.h"

#include "stats/cell_statistics.h"
#include "textio/code_page.h"
#include "textio/errors.h"

#include <cstring>
#include <exception>
#include <string>

namespace chisq {

void printLine(std::FILE* stream, std::u16string_view text) {
    const std::string bytes = CodePage::system().encode(text) + "\n";
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    std::fflush(stream);
}

FileName fileNameArgument(const char* argument) {
    return std::strcmp(argument, "-") == 0 ? FileName() : FileName::fromBytes(argument);
}

int reportFailure() {
    try {
        // Rethrows the exception being handled so that the handlers below pick its message by its
        // type.
        throw;
    } catch (const ENegativeCount& error) {
        printLine(stderr, error.message());
    } catch (const Exception& error) {
        printLine(stderr, displayText(error));
    } catch (const std::exception& error) {
        printLine(stderr, CodePage::system().decode(error.what()));
    }
    // The same code as chisq-report's exitFailure.
    return 1;
}

} // namespace chisq
