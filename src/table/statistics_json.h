#pragma once

#include "table/independence_statistics.h"

#include <string>

namespace chisq {

// The statistics as one JSON object: numbers in the shortest form that reads back as the same
// double, null for a value that is undefined, matrices as an array per row.
std::string statisticsJson(const IndependenceStatistics& statistics);

} // namespace chisq
