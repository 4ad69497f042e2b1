#pragma once

#include "stats/independence_statistics.h"

#include <string>
#include <string_view>
#include <vector>

namespace chisq {

// The statistics for people to read, in Japanese, one line per element: a small table per test
// (statistic, degrees of freedom, p-value), the Monte-Carlo p-value when there is one, Fisher's
// test and the effect sizes of a 2 x 2 table, Cramér's V, the smallest expected count, and a
// warning when the chi-square p-value is shown and some expected counts are below 5. Where that
// warning stands and no Monte-Carlo p-value was computed, `simulationHint` (when not empty)
// follows it: how the caller asks for one.
std::vector<std::u16string> statisticsText(const IndependenceStatistics& statistics,
                                           std::u16string_view simulationHint = {});

} // namespace chisq
