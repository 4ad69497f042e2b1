// chisq-report TABLE [REPORT]: the calculation without the window. Reads the counts of a table file
// (TABLE "-": standard input) with the outcome the window's load and calculation would have, and
// writes the report to REPORT, or to standard output when REPORT is absent or "-". --json TABLE and
// --stats TABLE write the tests of independence to standard output instead: as JSON, or in Japanese
// for people to read; --simulate B [--seed S] adds a Monte-Carlo p-value from B random tables,
// with its progress on standard error when that is a terminal.
// --plot IMAGE TABLE saves the table's mosaic plot, drawn by chisq-plot.

#include "command_line.h"
#include "files/report.h"
#include "files/table_file.h"
#include "stats/independence_statistics.h"
#include "stats/monte_carlo.h"
#include "stats/statistics_json.h"
#include "stats/statistics_text.h"
#include "table/count_rule.h"
#include "textio/code_page.h"
#include "textio/errors.h"
#include "textio/file_name.h"
#include "textio/file_writing.h"
#include "textio/io_errors.h"
#include "textio/text_file.h"
#include "textio/utf.h"

#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

constexpr int exitSuccess = 0;
constexpr int exitFailure = 1;
constexpr int exitUsage = 2;

constexpr const char* usage =
    "usage: chisq-report TABLE [REPORT] | --json [SIMULATION] TABLE | --stats [SIMULATION] TABLE"
    " | --plot IMAGE TABLE\n";

constexpr const char* modes =
    "  TABLE [REPORT]  the report, to REPORT or to standard output when REPORT is absent\n"
    "  --json TABLE    the tests of independence as JSON, to standard output\n"
    "  --stats TABLE   the tests of independence in Japanese, to standard output\n"
    "  --plot IMAGE TABLE  the table's mosaic plot, saved as PNG, SVG or PDF by IMAGE's extension\n"
    "  --version       the program's version\n"
    "  SIMULATION      --simulate B [--seed S]: a Monte-Carlo p-value from B random tables\n"
    "                  (1 to 1000000000), from seed S (0 to 4294967295; a random one if absent)\n"
    "  \"-\" names standard input (TABLE) or standard output (REPORT)\n";

// The hint that follows --stats' warning that the chi-square p-value is rough.
constexpr std::u16string_view simulationHint =
    u"--simulate B を付けると、B 個の無作為な表によるモンテカルロ法の p 値を求めます。";

constexpr uint64_t mostReplicates = 1000000000;

enum class Mode { Report, Json, Stats };

struct Simulation {
    int64_t replicates = 0;
    uint32_t seed = 0;
};

struct Arguments {
    Mode mode = Mode::Report;
    chisq::FileName table;
    chisq::FileName report; // empty: standard output
    std::optional<Simulation> simulation;
};

// An argument that looks like an option other than "-" is not a file name.
bool isOption(const char* argument) {
    return argument[0] == '-' && argument[1] != '\0';
}

// A decimal number of digits only, from 0 to `most`.
std::optional<uint64_t> decimalArgument(const char* argument, uint64_t most) {
    if (*argument == '\0') {
        return std::nullopt;
    }
    uint64_t value = 0;
    for (const char* digit = argument; *digit != '\0'; ++digit) {
        if (*digit < '0' || *digit > '9') {
            return std::nullopt;
        }
        value = value * 10 + uint64_t(*digit - '0');
        if (value > most) {
            return std::nullopt;
        }
    }
    return value;
}

// --json or --stats, then --simulate B and --seed S in either order (--seed only with
// --simulate), then TABLE.
std::optional<Arguments> parseStatisticsArguments(Mode mode, int argc, char** argv) {
    std::optional<uint64_t> replicates;
    std::optional<uint64_t> seed;
    int i = 2;
    for (; i + 2 < argc; i += 2) {
        if (std::strcmp(argv[i], "--simulate") == 0 && !replicates) {
            replicates = decimalArgument(argv[i + 1], mostReplicates);
            if (!replicates || *replicates == 0) {
                return std::nullopt;
            }
        } else if (std::strcmp(argv[i], "--seed") == 0 && !seed) {
            seed = decimalArgument(argv[i + 1], UINT32_MAX);
            if (!seed) {
                return std::nullopt;
            }
        } else {
            return std::nullopt;
        }
    }
    if (i != argc - 1 || isOption(argv[i]) || (seed && !replicates)) {
        return std::nullopt;
    }
    Arguments arguments{mode, chisq::fileNameArgument(argv[i]), {}, std::nullopt};
    if (replicates) {
        arguments.simulation =
            Simulation{int64_t(*replicates), seed ? uint32_t(*seed) : std::random_device()()};
    }
    return arguments;
}

// --plot IMAGE TABLE. The drawing needs Qt, which a report must not wait to load, so another
// program draws it: chisq-plot, kept among the package's private programs, takes this process
// over. Returns only when it cannot be started.
int runPlot(char** argv) {
    std::string self(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", self.data(), self.size());
    self.resize(length > 0 ? size_t(length) : 0);
    std::string plotter = self.substr(0, self.rfind('/') + 1) + CHISQ_PLOT_PROGRAM;
    char* arguments[] = {plotter.data(), argv[2], argv[3], nullptr};
    execv(plotter.c_str(), arguments);
    throw chisq::EInOutError(chisq::ioCodeForErrno(errno),
                             chisq::CodePage::system().decode(plotter));
}

bool isPlot(int argc, char** argv) {
    return argc == 4 && std::strcmp(argv[1], "--plot") == 0 && !isOption(argv[2]) &&
           !isOption(argv[3]);
}

std::optional<Arguments> parseArguments(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--json") == 0) {
        return parseStatisticsArguments(Mode::Json, argc, argv);
    }
    if (argc >= 3 && std::strcmp(argv[1], "--stats") == 0) {
        return parseStatisticsArguments(Mode::Stats, argc, argv);
    }
    if (argc < 2 || argc > 3 || isOption(argv[1]) || (argc == 3 && isOption(argv[2]))) {
        return std::nullopt;
    }
    return Arguments{Mode::Report, chisq::fileNameArgument(argv[1]),
                     argc == 3 ? chisq::fileNameArgument(argv[2]) : chisq::FileName(),
                     std::nullopt};
}

// Every mode takes its counts from here: read straight from the table file by the count rule, with
// the outcome that the window's load and count reading would have. Nothing when a cell is not a
// count; its message is then on standard error.
std::optional<chisq::CountTable> loadCounts(const chisq::FileName& tableName) {
    chisq::CountTable table;
    if (const std::optional<chisq::BadCell> bad = chisq::readTableCounts(tableName, table)) {
        chisq::printLine(stderr, bad->message());
        return std::nullopt;
    }
    return table;
}

// Standard output as the program's text files write it: in the locale's code page, with the
// I/O error of a failed write.
void writeToStandardOutput(const std::vector<std::u16string>& lines) {
    chisq::TextFile out;
    out.openWrite(u"");
    chisq::ioCheck();
    for (const std::u16string& line : lines) {
        out.writeText(line);
        out.endLine();
        chisq::ioCheck();
    }
    out.close();
    chisq::ioCheck();
}

// JSON is ASCII, the same bytes in every code page, and a new output that no earlier program wrote
// in blocks of any size: it goes to standard output in the pieces it is formed in, as fast as the
// system takes them.
class StandardOutputBytes {
  public:
    StandardOutputBytes() { check(chisq::openWriteTarget("", chisq::WriteMode::InPlace, out_)); }
    ~StandardOutputBytes() { chisq::abandonWriteTarget(out_); }
    StandardOutputBytes(const StandardOutputBytes&) = delete;
    StandardOutputBytes& operator=(const StandardOutputBytes&) = delete;

    void write(std::string_view bytes) {
        check(chisq::writeToTarget(out_, bytes.data(), bytes.size()));
    }
    void finish() { check(chisq::finishWriteTarget(out_)); }

  private:
    static void check(int32_t code) {
        if (code != 0) {
            throw chisq::EInOutError(code, u"");
        }
    }

    chisq::WriteTarget out_;
};

// How far a simulation has come, on standard error when it is a terminal: once it has run for
// half a second, one line in the locale's code page, rewritten about five times a second with the
// tables drawn so far and their share, and erased when the simulation ends.
class TerminalProgress : public chisq::ProgressReporter {
  public:
    explicit TerminalProgress(int64_t replicates)
        : replicates_(replicates), started_(Clock::now()), shown_(started_) {}

    void progressed(int64_t done, int64_t total) override {
        const Clock::time_point now = Clock::now();
        if (now - started_ < showAfter || (wrote_ && now - shown_ < rewriteAfter)) {
            return;
        }
        shown_ = now;
        const double share = total > 0 ? double(done) / double(total) : 1;
        const auto tables = static_cast<int64_t>(share * double(replicates_));
        const std::u16string text = u"モンテカルロ法の表 " + chisq::decimalText(tables) + u" / " +
                                    chisq::decimalText(replicates_) + u" 個（" +
                                    chisq::decimalText(int64_t(share * 100)) + u"%）";
        write("\r" + chisq::CodePage::system().encode(text) + "\x1b[K");
        wrote_ = true;
    }

    void ended() noexcept override {
        if (wrote_) {
            write("\r\x1b[K");
            wrote_ = false;
        }
    }

  private:
    using Clock = std::chrono::steady_clock;
    static constexpr auto showAfter = std::chrono::milliseconds(500);
    static constexpr auto rewriteAfter = std::chrono::milliseconds(200);

    static void write(const std::string& bytes) noexcept {
        std::fwrite(bytes.data(), 1, bytes.size(), stderr);
        std::fflush(stderr);
    }

    int64_t replicates_;
    Clock::time_point started_;
    Clock::time_point shown_;
    bool wrote_ = false;
};

chisq::IndependenceStatistics statisticsOf(const chisq::CellStatistics& cells,
                                           const std::optional<Simulation>& simulation) {
    chisq::IndependenceStatistics statistics = chisq::independenceStatistics(cells);
    if (simulation) {
        std::optional<TerminalProgress> progress;
        if (isatty(STDERR_FILENO) == 1) {
            progress.emplace(simulation->replicates);
        }
        statistics.monteCarlo = chisq::monteCarloTest(
            cells, simulation->replicates, simulation->seed, progress ? &*progress : nullptr);
    }
    return statistics;
}

// The text needs none of the counts, so they are let go before it is formed: its formatting
// then adds nothing to the peak of memory, which stays that of the counts, as for the report.
std::vector<std::u16string> statisticsTextOf(chisq::CountTable table,
                                             const std::optional<Simulation>& simulation) {
    std::optional<chisq::IndependenceStatistics> statistics;
    {
        const chisq::CellStatistics cells(table);
        statistics = statisticsOf(cells, simulation);
    }
    table = chisq::CountTable();
    return chisq::statisticsText(*statistics, simulationHint);
}

int run(const Arguments& arguments) {
    std::optional<chisq::CountTable> table = loadCounts(arguments.table);
    if (!table) {
        return exitFailure;
    }
    switch (arguments.mode) {
    case Mode::Report:
        chisq::writeReport(*table, arguments.report);
        break;
    case Mode::Json: {
        // Everything that can refuse the table runs before a byte is written.
        const chisq::CellStatistics cells(*table);
        const chisq::IndependenceStatistics statistics = statisticsOf(cells, arguments.simulation);
        StandardOutputBytes out;
        chisq::writeStatisticsJson(statistics, cells,
                                   [&](std::string_view piece) { out.write(piece); });
        out.write("\n");
        out.finish();
        break;
    }
    case Mode::Stats:
        writeToStandardOutput(statisticsTextOf(std::move(*table), arguments.simulation));
        break;
    }
    return exitSuccess;
}

} // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(usage, stdout);
        std::fputs(modes, stdout);
        return exitSuccess;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::fputs("chisq-report " CHISQ_VERSION "\n", stdout);
        return exitSuccess;
    }
    const std::optional<Arguments> arguments = parseArguments(argc, argv);
    if (!arguments && !isPlot(argc, argv)) {
        std::fputs(usage, stderr);
        return exitUsage;
    }
    try {
        return arguments ? run(*arguments) : runPlot(argv);
    } catch (...) {
        return chisq::reportFailure();
    }
}
