// The p-values of monte_carlo_seeds.h from a sampler built by whatever compiles this program
// (monte_carlo_builds.sh): prints each and fails when one is not the stored value.

#include "monte_carlo_seeds.h"

#include <cstdio>

int main() {
    int failures = 0;
    for (const chisq::test::SeedCase& c : chisq::test::seedCases) {
        const chisq::CellStatistics cells(c.table);
        const double p = chisq::monteCarloTest(cells, c.replicates, c.seed).pValue;
        const bool same = p == chisq::test::pValueOf(c);
        std::printf("%-36s p %.17g %s\n", c.name, p, same ? "as stored" : "NOT AS STORED");
        failures += same ? 0 : 1;
    }
    return failures == 0 ? 0 : 1;
}
