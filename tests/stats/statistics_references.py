#!/usr/bin/env python3
"""Exact reference values for the tests of independence (tests/table/*_test.cpp).

    python3 tests/stats/statistics_references.py

Everything that is rational (expected counts, o - e, Pearson's statistic, Yates' statistic,
Cramer's V squared, the linear-by-linear statistic, the odds ratio and the relative risk) is
formed with fractions.Fraction, exactly; logarithms, square roots, exponentials and the
distribution tails with mpmath at 60 significant digits (Debian python3-mpmath). Fisher's
probabilities are sums of hypergeometric probabilities, each from its binomial coefficients
(log-gamma at 60 digits), stepped by exact ratios. Prints C++ initialisers, 20 digits a value.
"""

from fractions import Fraction

import mpmath

mpmath.mp.dps = 60

TIE_TOLERANCE = Fraction(1, 10**7)


def mp(x):
    return mpmath.mpf(x.numerator) / x.denominator if isinstance(x, Fraction) else mpmath.mpf(x)


def chi2_upper(x, df):
    return mpmath.gammainc(mpmath.mpf(df) / 2, mp(x) / 2, mpmath.inf, regularized=True)


def normal_quantile(p):
    return mpmath.sqrt(2) * mpmath.erfinv(2 * mp(p) - 1)


def hypergeometric(r1, r2, c1):
    """P(k) for the first cell of a 2 x 2 table with rows r1, r2 and first column c1."""
    n = r1 + r2

    def log_choose(a, b):
        return mpmath.loggamma(a + 1) - mpmath.loggamma(b + 1) - mpmath.loggamma(a - b + 1)

    whole = log_choose(n, c1)
    return lambda k: mpmath.exp(log_choose(r1, k) + log_choose(r2, c1 - k) - whole)


def tail(r1, r2, c1, start, step, low, high):
    """Sum of P(k) from start outward (step +-1) until the terms vanish at 60 digits."""
    p = hypergeometric(r1, r2, c1)
    term = p(start)
    total = term
    k = start
    while low <= k + step <= high:
        if step > 0:
            term *= mpmath.mpf((r1 - k) * (c1 - k)) / ((k + 1) * (r2 - c1 + k + 1))
        else:
            term *= mpmath.mpf(k * (r2 - c1 + k)) / ((r1 - k + 1) * (c1 - k + 1))
        k += step
        total += term
        if term < total * mpmath.mpf(10) ** -45:
            break
    return total


def fisher(a, b, c, d):
    r1, r2, c1 = a + b, c + d, a + c
    low, high = max(0, c1 - r2), min(r1, c1)
    p = hypergeometric(r1, r2, c1)
    mode = (r1 + 1) * (c1 + 1) // (r1 + r2 + 2)
    threshold = p(a) * (1 + mp(TIE_TOLERANCE))
    if p(mode) <= threshold:
        two_sided = mpmath.mpf(1)
    else:
        # Walk out from the mode to the first table on each side no more probable than a.
        left = mode
        while left >= low and p(left) > threshold:
            left -= 1
        right = mode
        while right <= high and p(right) > threshold:
            right += 1
        two_sided = (tail(r1, r2, c1, left, -1, low, high) if left >= low else 0) + (
            tail(r1, r2, c1, right, 1, low, high) if right <= high else 0)
    less = tail(r1, r2, c1, a, -1, low, high)
    greater = tail(r1, r2, c1, a, 1, low, high)
    return two_sided, less, greater


def log_interval(estimate, variance):
    z = normal_quantile(Fraction(975, 1000))
    margin = z * mpmath.sqrt(mp(variance))
    return mp(estimate), mp(estimate) * mpmath.exp(-margin), mp(estimate) * mpmath.exp(margin)


def statistics(rows):
    R, C = len(rows), len(rows[0])
    T = [sum(r) for r in rows]
    U = [sum(rows[i][j] for i in range(R)) for j in range(C)]
    N = sum(T)
    e = [[Fraction(T[i] * U[j], N) for j in range(C)] for i in range(R)]
    d = [[rows[i][j] - e[i][j] for j in range(C)] for i in range(R)]
    out = {}
    pearson = sum(d[i][j] ** 2 / e[i][j] for i in range(R) for j in range(C))
    df = (R - 1) * (C - 1)
    out["pearson"] = (mp(pearson), chi2_upper(pearson, df))
    g = 2 * mpmath.fsum(rows[i][j] * mpmath.log(mp(Fraction(rows[i][j]) / e[i][j]))
                        for i in range(R) for j in range(C) if rows[i][j] > 0)
    out["likelihood_ratio"] = (g, chi2_upper(g, df))
    out["cramers_v"] = mpmath.sqrt(mp(pearson / (N * (min(R, C) - 1))))
    out["min_expected"] = mp(min(min(r) for r in e))
    out["expected"] = [mp(e[i][j]) for i in range(R) for j in range(C)]
    out["adjusted_residuals"] = [
        mp(d[i][j]) / mpmath.sqrt(mp(e[i][j] * (1 - Fraction(T[i], N)) * (1 - Fraction(U[j], N))))
        for i in range(R) for j in range(C)]
    rbar = Fraction(sum((i + 1) * T[i] for i in range(R)), N)
    cbar = Fraction(sum((j + 1) * U[j] for j in range(C)), N)
    sxy = sum((i + 1 - rbar) * (j + 1 - cbar) * rows[i][j] for i in range(R) for j in range(C))
    sxx = sum(T[i] * (i + 1 - rbar) ** 2 for i in range(R))
    syy = sum(U[j] * (j + 1 - cbar) ** 2 for j in range(C))
    m2 = (N - 1) * sxy * sxy / (sxx * syy)
    out["linear_by_linear"] = (mp(m2), chi2_upper(m2, 1))
    if R == 2 and C == 2:
        (a, b), (c, dd) = rows
        yates = sum((abs(d[i][j]) - min(Fraction(1, 2), abs(d[i][j]))) ** 2 / e[i][j]
                    for i in range(2) for j in range(2))
        out["yates"] = (mp(yates), chi2_upper(yates, 1))
        out["fisher"] = fisher(a, b, c, dd)
        out["odds_ratio"] = log_interval(Fraction(a * dd, b * c),
                                         Fraction(1, a) + Fraction(1, b) + Fraction(1, c) + Fraction(1, dd))
        out["relative_risk"] = log_interval(
            Fraction(a * (c + dd), c * (a + b)),
            Fraction(1, a) - Fraction(1, a + b) + Fraction(1, c) - Fraction(1, c + dd))
    return out


def text(x):
    return mpmath.nstr(x, 20, min_fixed=-5, max_fixed=12, strip_zeros=True)


def show(name, rows):
    print(f"// {name}: {rows}")
    for key, value in statistics(rows).items():
        if isinstance(value, (tuple, list)):
            print(f"  {key}: {{{', '.join(text(v) for v in value)}}}")
        else:
            print(f"  {key}: {text(value)}")


if __name__ == "__main__":
    M = 2**31 - 1
    show("NearIndependenceMillion", [[1000000007, 1000000006], [1000000006, 1000000005]])
    show("NearIndependenceMax", [[M, M - 1], [M - 1, M - 2]])
    show("NearIndependenceTwoApart", [[M, M - 2], [M - 1, M - 3]])
    show("CountsNear2To31", [[2147483647, 2147480000], [2147400000, 2147483647]])
    show("Textbook", [[12, 5], [3, 9]])
    show("TeaTasting", [[3, 1], [1, 3]])
    show("Worked", [[5, 3, 2], [1, 4, 6]])
    show("ThreeByFour", [[20, 15, 30, 5], [10, 25, 12, 18], [7, 9, 20, 30]])
