#include "stats/statistics_json.h"

#include "textio/shortest_number.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <span>
#include <vector>

namespace chisq {

namespace {

constexpr size_t pieceSize = 64 * 1024;
// Room past a piece for the longest token with its comma: a key with its quotes and colon, or a
// number with the room its formatting writes into. Every token is followed by a check that
// spills a full piece, so each one starts below pieceSize and ends within this room.
constexpr size_t tokenRoom = 64;
static_assert(tokenRoom > shortestNumberRoom + 1);

// A key of the JSON: a literal whose length is checked against tokenRoom when it is compiled.
class Key {
  public:
    // Implicit, so that a literal is a key.
    consteval Key(const char* text) : name_(text) {
        if (name_.size() + 4 > tokenRoom) {
            throw "a key longer than the room after a piece";
        }
    }

    std::string_view name() const { return name_; }

  private:
    std::string_view name_;
};

// JSON text into a buffer handed to the sink whenever a piece is full. Numbers are formed in
// place. Keys are the program's own ASCII names, so they need no escaping; commas between members
// and elements are placed here.
class JsonWriter {
  public:
    explicit JsonWriter(const JsonSink& sink) : sink_(sink), buffer_(pieceSize + tokenRoom) {}

    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }

    void key(Key key) {
        separate();
        put('"');
        const std::string_view name = key.name();
        std::copy(name.begin(), name.end(), buffer_.data() + used_);
        used_ += name.size();
        put('"');
        put(':');
        afterKey_ = true;
        spill();
    }

    // The shortest text that reads back as the same double; null for a value that JSON cannot
    // carry (infinite, or NaN for one that is undefined).
    void number(double value) {
        separate();
        put(value);
        spill();
    }
    // An array of numbers, each as number() writes it.
    void numbers(std::span<const double> values) {
        beginArray();
        for (size_t i = 0; i < values.size(); ++i) {
            if (i > 0) {
                put(',');
            }
            put(values[i]);
            spill();
        }
        endArray();
    }
    void integer(int64_t value) {
        separate();
        used_ = size_t(
            std::to_chars(buffer_.data() + used_, buffer_.data() + buffer_.size(), value).ptr -
            buffer_.data());
        spill();
    }
    void number(const std::optional<double>& value) {
        if (value) {
            number(*value);
        } else {
            null();
        }
    }
    void null() {
        separate();
        putNull();
        spill();
    }

    void finish() {
        sink_(std::string_view(buffer_.data(), used_));
        used_ = 0;
    }

  private:
    void put(char c) { buffer_[used_++] = c; }
    void put(double value) {
        if (std::isfinite(value)) {
            used_ = size_t(shortestNumber(buffer_.data() + used_, value) - buffer_.data());
        } else {
            putNull();
        }
    }
    void putNull() {
        for (char c : std::string_view("null")) {
            put(c);
        }
    }
    void open(char bracket) {
        separate();
        put(bracket);
        first_ = true;
        spill();
    }
    void close(char bracket) {
        put(bracket);
        first_ = false;
        spill();
    }
    // A comma before every member and element but the first; none right after a key.
    void separate() {
        if (afterKey_) {
            afterKey_ = false;
        } else if (!first_) {
            put(',');
        }
        first_ = false;
    }
    // Called after every token: whatever is written next finds its room below
    // pieceSize + tokenRoom.
    void spill() {
        if (used_ >= pieceSize) {
            finish();
        }
    }

    const JsonSink& sink_;
    std::vector<char> buffer_;
    size_t used_ = 0;
    bool first_ = true;
    bool afterKey_ = false;
};

// Per row, an object per cell: its residual, p-value and the two adjusted ones; null for a single
// row or column, where no cell is tested.
void writeCellTests(JsonWriter& out, const CellStatistics& cells) {
    out.key("cell_tests");
    const CellTests tests(cells);
    if (tests.size() == 0) {
        out.null();
        return;
    }
    const CountTable& table = cells.table();
    out.beginArray();
    for (int32_t r = 1; r <= table.rows; ++r) {
        out.beginArray();
        for (int32_t c = 1; c <= table.cols; ++c) {
            const CellTest test = tests.at(r, c);
            out.beginObject();
            out.key("residual");
            out.number(test.residual);
            out.key("p_value");
            out.number(test.pValue);
            out.key("p_holm");
            out.number(test.pHolm);
            out.key("p_bonferroni");
            out.number(test.pBonferroni);
            out.endObject();
        }
        out.endArray();
    }
    out.endArray();
}

// `name`, then null where the value is absent, or else an object whose members `members` writes.
template <class Value, class Members>
void writeOptional(JsonWriter& out, Key name, const std::optional<Value>& value, Members members) {
    out.key(name);
    if (!value) {
        out.null();
        return;
    }
    out.beginObject();
    members(*value);
    out.endObject();
}

void writeTest(JsonWriter& out, Key name, const std::optional<ChiSquareTest>& test) {
    writeOptional(out, name, test, [&](const ChiSquareTest& t) {
        out.key("statistic");
        out.number(t.statistic);
        out.key("df");
        out.integer(t.df);
        out.key("p_value");
        out.number(t.pValue);
    });
}

void writeFisher(JsonWriter& out, const std::optional<FisherExactTest>& test) {
    writeOptional(out, "fisher_exact", test, [&](const FisherExactTest& t) {
        out.key("p_value");
        out.number(t.pValue);
        out.key("p_less");
        out.number(t.pLess);
        out.key("p_greater");
        out.number(t.pGreater);
    });
}

void writeEffectSize(JsonWriter& out, Key name, const std::optional<EffectSize>& effect) {
    writeOptional(out, name, effect, [&](const EffectSize& e) {
        out.key("estimate");
        out.number(e.estimate);
        out.key("ci_low");
        out.number(e.ciLow);
        out.key("ci_high");
        out.number(e.ciHigh);
        out.key("confidence");
        out.number(effectSizeConfidence);
    });
}

void writeMonteCarlo(JsonWriter& out, const std::optional<MonteCarloTest>& test) {
    writeOptional(out, "monte_carlo", test, [&](const MonteCarloTest& t) {
        out.key("p_value");
        out.number(t.pValue);
        out.key("replicates");
        out.integer(t.replicates);
        out.key("seed");
        out.integer(t.seed);
    });
}

// Row by row into an array per row. A row's values are formed first and then written, so that
// the divisions of one cell overlap with the next cell's instead of waiting on the formatting.
template <class Value>
void writeMatrix(JsonWriter& out, Key name, const CellStatistics& cells, Value value) {
    std::vector<double> row(size_t(cells.table().cols));
    out.key(name);
    out.beginArray();
    for (int32_t r = 1; r <= cells.table().rows; ++r) {
        for (int32_t c = 1; c <= cells.table().cols; ++c) {
            row[size_t(c - 1)] = value(r, c);
        }
        out.numbers(row);
    }
    out.endArray();
}

} // namespace

void writeStatisticsJson(const IndependenceStatistics& s, const CellStatistics& cells,
                         const JsonSink& sink) {
    JsonWriter out(sink);
    out.beginObject();
    out.key("columns");
    out.integer(s.cols);
    out.key("rows");
    out.integer(s.rows);
    out.key("total");
    out.integer(s.total);
    writeTest(out, "pearson", s.pearson);
    writeTest(out, "likelihood_ratio", s.likelihoodRatio);
    writeTest(out, "yates", s.yates);
    writeFisher(out, s.fisherExact);
    out.key("cramers_v");
    out.number(s.cramersV);
    out.key("min_expected");
    out.number(s.minExpected);
    out.key("expected_below_5");
    out.integer(s.expectedBelow5);
    writeMatrix(out, "expected", cells,
                [&](int32_t r, int32_t c) { return static_cast<double>(cells.expected(r, c)); });
    if (cells.residualsDefined()) {
        const AdjustedResiduals residuals(cells);
        writeMatrix(out, "adjusted_residuals", cells, [&](int32_t r, int32_t c) {
            return static_cast<double>(residuals.at(cells.deviation(r, c), r, c));
        });
    } else {
        // Undefined for a single row or column: null, as Cramér's V is.
        out.key("adjusted_residuals");
        out.null();
    }
    writeCellTests(out, cells);
    writeEffectSize(out, "odds_ratio", s.oddsRatio);
    writeEffectSize(out, "relative_risk", s.relativeRisk);
    writeTest(out, "linear_by_linear", s.linearByLinear);
    writeMonteCarlo(out, s.monteCarlo);
    out.endObject();
    out.finish();
}

} // namespace chisq
