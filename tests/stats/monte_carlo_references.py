#!/usr/bin/env python3
"""Exact reference values for tests/stats/monte_carlo_test.cpp: P(mode) of hypergeometric
distributions, from log-gamma at 60 significant digits (Debian python3-mpmath).

    python3 tests/stats/monte_carlo_references.py

Prints C++ initialisers, 20 digits a value.
"""

import mpmath

mpmath.mp.dps = 60

# (r1, r2, c1): the rows' totals and the first column's total of a 2 x 2 table.
CASES = [
    (3, 4, 2),
    (10, 990, 100),
    (500, 500, 500),
    (1, 2**20 - 1, 2**19),
    (2**19, 2**19, 2**19 + 1),
    (2**20, 2**20, 2**20),
    (3, 2**21, 2**20),
    (123456789, 987654321, 555555555),
    (2**31 - 1, 2**31 - 1, 2**31),
    (1, 10**12, 5 * 10**11),
    (7, 10**15, 3 * 10**14),
    (40000000000, 2, 20000000001),
]


def log_factorial(k):
    return mpmath.loggamma(k + 1)


def mode_probability(r1, r2, c1):
    n = r1 + r2
    m = (r1 + 1) * (c1 + 1) // (n + 2)
    log_p = (log_factorial(r1) + log_factorial(r2) + log_factorial(c1) + log_factorial(n - c1)
             - log_factorial(n) - log_factorial(m) - log_factorial(r1 - m)
             - log_factorial(c1 - m) - log_factorial(r2 - c1 + m))
    return m, mpmath.exp(log_p)


for r1, r2, c1 in CASES:
    m, p = mode_probability(r1, r2, c1)
    print("    {%d, %d, %d, %d, %sL}," % (r1, r2, c1, m, mpmath.nstr(p, 20, min_fixed=0, max_fixed=0)))
