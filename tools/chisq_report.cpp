// chisq-report TABLE [REPORT]: the calculation without the window. Loads a table file exactly as
// the window's load command does (TABLE "-": standard input) and writes its report to REPORT, or
// to standard output when REPORT is absent or "-".

#include "files/table_file.h"
#include "table/chi_square.h"
#include "table/grid.h"
#include "table/startup_state.h"
#include "textio/code_page.h"
#include "textio/display_text.h"
#include "textio/file_name.h"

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

// The grid is never drawn; any width serves.
constexpr int32_t labelWidth = 64;

constexpr const char* usage = "usage: chisq-report TABLE [REPORT]   (\"-\": standard input or "
                              "output; no REPORT: standard output)\n";

void printLine(std::FILE* stream, std::u16string_view text) {
    const std::string bytes = chisq::CodePage::system().encode(text) + "\n";
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    std::fflush(stream);
}

struct Arguments {
    chisq::FileName table;
    chisq::FileName report; // empty: standard output
};

// An argument that looks like an option other than "-" is not a file name.
bool isOption(const char* argument) {
    return argument[0] == '-' && argument[1] != '\0';
}

// "-" is the standard stream, which the text files name with the empty name. Any other argument
// keeps its bytes, whatever the locale, so that it reaches exactly the file it names.
chisq::FileName fileName(const char* argument) {
    return std::strcmp(argument, "-") == 0 ? chisq::FileName()
                                           : chisq::FileName::fromBytes(argument);
}

std::optional<Arguments> parseArguments(int argc, char** argv) {
    if (argc < 2 || argc > 3 || isOption(argv[1]) || (argc == 3 && isOption(argv[2]))) {
        return std::nullopt;
    }
    return Arguments{fileName(argv[1]), argc == 3 ? fileName(argv[2]) : chisq::FileName()};
}

class BatchHost : public chisq::CalculationHost {
  public:
    explicit BatchHost(chisq::FileName reportName) : reportName_(std::move(reportName)) {}

    void reportBadCell(const chisq::BadCell& cell) override {
        printLine(stderr, cell.message());
        failed_ = true;
    }
    std::optional<chisq::FileName> chooseReportName() override { return reportName_; }
    void calculationFinished() override {}

    bool failed() const { return failed_; }

  private:
    chisq::FileName reportName_;
    bool failed_ = false;
};

int report(const Arguments& arguments) {
    chisq::Grid grid;
    chisq::applyStartupState(grid, labelWidth);
    chisq::loadTable(grid, arguments.table, labelWidth);
    BatchHost host(arguments.report);
    chisq::runCalculation(grid, host);
    return host.failed() ? exitFailure : exitSuccess;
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
