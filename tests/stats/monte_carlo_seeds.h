#pragma once

// The Monte-Carlo p-values that fixed seeds give: the same on every machine, from every compiler
// and at every optimisation level. They were computed when the method was written; a change to
// them changes what every published seed means. test_stats checks them as the program is built,
// and monte_carlo_builds.sh with the sampler built again by other compilers and flags.

#include "stats/monte_carlo.h"
#include "table/count_rule.h"

#include <cstdint>

namespace chisq::test {

struct SeedCase {
    const char* name;
    CountTable table;
    int64_t replicates;
    uint32_t seed;
    int64_t atLeast; // the random tables whose statistic reaches the observed one
};

// Counts of 5 to 13, a table not far from independence.
inline CountTable tenByTenCounts() {
    CountTable table{10, 10, {}};
    for (int32_t i = 0; i < 100; ++i) {
        table.counts.push_back(5 + (i * 29) % 9);
    }
    return table;
}

inline const SeedCase seedCases[] = {
    // Both draws in the first row, from kept walks.
    {"worked", CountTable{2, 3, {5, 3, 2, 1, 4, 6}}, 2000, 3, 211},
    {"two by two, total 1600", CountTable{2, 2, {380, 420, 420, 380}}, 5000, 8, 248},
    {"sparse three by three", CountTable{3, 3, {3, 0, 1, 0, 2, 0, 1, 1, 4}}, 5000, 7, 86},
    // Most draws beyond the first row, P(mode) from the factorial table.
    {"ten by ten", tenByTenCounts(), 2000, 1, 1391},
    // A total beyond the table's 2^20: P(mode) from Loader's form.
    {"three by three, total 1.35 million",
     CountTable{3, 3, {150000, 149700, 150300, 150400, 149800, 149900, 149600, 150500, 150000}},
     300, 11, 79},
    // Counts near 2^31, each draw spanning tens of thousands of values.
    {"counts near 2^31",
     CountTable{2, 3, {2000000000, 2000030000, 1999970000, 2000020000, 1999980000, 2000000000}},
     200, 5, 119},
};

inline double pValueOf(const SeedCase& c) {
    return double(1 + c.atLeast) / double(c.replicates + 1);
}

} // namespace chisq::test
