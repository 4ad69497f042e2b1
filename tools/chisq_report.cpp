// chisq-report TABLE [REPORT]: the calculation without the window. Reads the counts of a table file
// (TABLE "-": standard input) with the outcome the window's load and calculation would have, and
// writes the report to REPORT, or to standard output when REPORT is absent or "-".

#include "files/table_counts.h"
#include "table/chi_square.h"
#include "textio/code_page.h"
#include "textio/display_text.h"
#include "textio/utf.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr int exitSuccess = 0;
constexpr int exitFailure = 1;
constexpr int exitUsage = 2;

constexpr const char* usage = "usage: chisq-report TABLE [REPORT]   (\"-\": standard input or "
                              "output; no REPORT: standard output)\n";

void printLine(std::FILE* stream, std::u16string_view text) {
    const std::string bytes = chisq::CodePage::system().encode(text) + "\n";
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    std::fflush(stream);
}

struct Arguments {
    std::u16string table;
    std::u16string report; // empty: standard output
};

// An argument that looks like an option other than "-" is not a file name.
bool isOption(const char* argument) {
    return argument[0] == '-' && argument[1] != '\0';
}

// "-" is the standard stream, which the text files name with the empty name. The text files
// hand names to the system in UTF-8, so an argument is read as UTF-8 whatever the locale, and a
// name reaches the same file it named on the command line.
std::u16string fileName(const char* argument) {
    return std::strcmp(argument, "-") == 0 ? std::u16string() : chisq::utf8ToUtf16(argument);
}

std::optional<Arguments> parseArguments(int argc, char** argv) {
    if (argc < 2 || argc > 3 || isOption(argv[1]) || (argc == 3 && isOption(argv[2]))) {
        return std::nullopt;
    }
    return Arguments{fileName(argv[1]), argc == 3 ? fileName(argv[2]) : std::u16string()};
}

int report(const Arguments& arguments) {
    chisq::CountTable table;
    if (const std::optional<chisq::BadCell> bad = chisq::readTableCounts(arguments.table, table)) {
        printLine(stderr, bad->message());
        return exitFailure;
    }
    chisq::writeReport(table, arguments.report);
    return exitSuccess;
}

} // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(usage, stdout);
        return exitSuccess;
    }
    const std::optional<Arguments> arguments = parseArguments(argc, argv);
    if (!arguments) {
        std::fputs(usage, stderr);
        return exitUsage;
    }
    try {
        return report(*arguments);
    } catch (const chisq::Exception& error) {
        printLine(stderr, chisq::displayText(error));
    } catch (const std::exception& error) {
        printLine(stderr, chisq::CodePage::system().decode(error.what()));
    }
    return exitFailure;
}
