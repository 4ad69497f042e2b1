#pragma once

#include "table/independence_statistics.h"

#include <string>
#include <vector>

namespace chisq {

// The statistics for people to read, in Japanese, one line per element: a small table per test
// (statistic, degrees of freedom, p-value), Cramér's V, the smallest expected count, and a
// warning when some expected counts are below 5.
std::vector<std::u16string> statisticsText(const IndependenceStatistics& statistics);

} // namespace chisq
