#!/usr/bin/env python3
"""How near chisq-report's Fisher p-values come to the exact ones, by the size of the total.

    python3 tests/stats/fisher_accuracy.py [CHISQ_REPORT] [TABLES_PER_RANGE] [RANGES]

For each range of totals (RANGES: their numbers from 0, comma-separated; all when absent), random
2 x 2 tables (a fixed seed) with random margins and the first cell up to six standard deviations
from its mode, every cell a 32-bit count; each p-value (two-sided, p_less, p_greater) of
chisq-report --json against the exact one from statistics_references.fisher (60 digits).
Prints the largest relative error of each range and the table it came from. Needs Debian's
python3-mpmath.
"""

import json
import math
import os
import random
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import statistics_references  # noqa: E402

program = sys.argv[1] if len(sys.argv) > 1 else "build/tools/chisq-report"
per_range = int(sys.argv[2]) if len(sys.argv) > 2 else 40
chosen = [int(i) for i in sys.argv[3].split(",")] if len(sys.argv) > 3 else None
# The last range, totals near 2^33 (counts near 2^31), takes seconds a table: an eighth as many.
RANGES = [(10**3, 10**4), (10**5, 3 * 10**5), (10**6, 3 * 10**6), (10**7, 3 * 10**7),
          (2**32, 2**33 - 4)]
generator = random.Random(20261217)


LARGEST_COUNT = 2**31 - 1


def random_table(low, high):
    while True:
        n = generator.randint(low, high)
        # Near 2^33 the margins must be near halves for every cell to stay a 32-bit count.
        spread = n // 10 if n < 2**32 else n // 100
        r1 = generator.randint(n // 2 - 4 * spread, n // 2 + 4 * spread)
        c1 = generator.randint(n // 2 - 4 * spread, n // 2 + 4 * spread)
        r2 = n - r1
        sd = math.sqrt(c1 * (r1 / n) * (r2 / n) * ((n - c1) / (n - 1)))
        mode = (r1 + 1) * (c1 + 1) // (n + 2)
        a = mode + int(generator.uniform(-6, 6) * sd)
        a = max(max(0, c1 - r2), min(min(r1, c1), a))
        cells = (a, r1 - a, c1 - a, r2 - c1 + a)
        if max(cells) <= LARGEST_COUNT:
            return cells


with tempfile.TemporaryDirectory() as folder:
    path = os.path.join(folder, "t.tbl")
    for index, (low, high) in enumerate(RANGES):
        if chosen is not None and index not in chosen:
            continue
        worst = 0.0
        worst_table = None
        smallest = 1.0
        count = per_range if high < 2**32 else max(5, per_range // 8)
        for _ in range(count):
            a, b, c, d = random_table(low, high)
            with open(path, "w", newline="") as table:
                table.write(f"2\r\n2\r\n{a}\r\n{c}\r\n{b}\r\n{d}\r\n")
            out = json.loads(subprocess.run([program, "--json", path], check=True,
                                            capture_output=True).stdout)["fisher_exact"]
            exact = statistics_references.fisher(a, b, c, d)
            for key, reference in zip(("p_value", "p_less", "p_greater"), exact):
                if reference > 1e-300:
                    error = float(abs(out[key] - reference) / reference)
                    if error > worst:
                        worst = error
                        worst_table = (a, b, c, d)
                    smallest = min(smallest, float(reference))
        print(f"totals {low:.0e} to {high:.0e}: {count} tables, worst relative error "
              f"{worst:.2e} (p-values down to {smallest:.1e}), at {worst_table}", flush=True)
