#pragma once

#include "stats/cell_statistics.h"
#include "stats/independence_statistics.h"

#include <functional>
#include <string_view>

namespace chisq {

// Takes the JSON text piece by piece, in order.
using JsonSink = std::function<void(std::string_view)>;

// The statistics of the table of `cells` as one JSON object: numbers in the shortest form that
// reads back as the same double, null for a value that is undefined or infinite, matrices as an
// array per row. The expected counts and adjusted residuals are formed cell by cell as they are
// written, and the text reaches `sink` in pieces of about 64 KiB, so that no matrix and no whole
// text is ever held.
void writeStatisticsJson(const IndependenceStatistics& statistics, const CellStatistics& cells,
                         const JsonSink& sink);

} // namespace chisq
