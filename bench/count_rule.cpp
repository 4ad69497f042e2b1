#include "table/count_rule.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace {

using chisq::countOf;

// The texts a table typically holds, and the forms the rule also has to look at.
const std::vector<std::u16string> typicalCounts = {u"0", u"7", u"42", u"123", u"9876", u"31415"};
const std::vector<std::u16string> mixedCounts = {u"   42",     u"+7",   u"-2147483648",
                                                 u"$7FFFFFFF", u"0x1F", u"0000000000012"};

void parseAll(benchmark::State& state, const std::vector<std::u16string>& texts) {
    for (auto _ : state) {
        for (const std::u16string& text : texts) {
            benchmark::DoNotOptimize(countOf(text));
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(texts.size()));
}

void BM_ParseTypicalCounts(benchmark::State& state) {
    parseAll(state, typicalCounts);
}
BENCHMARK(BM_ParseTypicalCounts);

void BM_ParseMixedForms(benchmark::State& state) {
    parseAll(state, mixedCounts);
}
BENCHMARK(BM_ParseMixedForms);

// A command stops at the first bad cell, so this path runs once per command at most; it is
// measured to keep the refusal and its message cheap all the same.
void BM_RefuseABlankCell(benchmark::State& state) {
    const std::u16string blank = u" ";
    for (auto _ : state) {
        if (!countOf(blank)) {
            benchmark::DoNotOptimize(chisq::EConvertError(blank).message().data());
        }
    }
}
BENCHMARK(BM_RefuseABlankCell);

} // namespace
