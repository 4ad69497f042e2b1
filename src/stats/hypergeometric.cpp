#include "stats/hypergeometric.h"

#include <array>
#include <bit>
#include <cmath>

// Everything here is rounded step by step as written: the build compiles this file with
// -ffp-contract=off, so that no multiplication and addition are fused into one where the
// processor could (Dekker's exact product below would be wrong, and the last bits would differ
// from build to build).

namespace chisq {

namespace {

// --- The factorial table -------------------------------------------------------------------

// a * k as product + error exactly, for k a whole number below 2^26 (Dekker's product, with the
// second factor needing no split).
void exactProduct(double a, double k, double& product, double& error) {
    constexpr double splitter = 134217729.0; // 2^27 + 1
    product = a * k;
    const double t = splitter * a;
    const double aHigh = t - (t - a);
    const double aLow = a - aHigh;
    error = (aHigh * k - product) + aLow * k;
}

// --- Extended precision without library functions -------------------------------------------

// An exact 128-bit integer in extended precision, rounded once.
long double extended(__int128 value) {
    const auto high = static_cast<int64_t>(value >> 64);
    const auto low = static_cast<uint64_t>(value);
    // Both conversions and the scaling are exact; the sum rounds once.
    return static_cast<long double>(high) * 0x1p64L + static_cast<long double>(low);
}

long double extended(int64_t value) {
    return static_cast<long double>(value);
}

// 1 / j! for j = 0 ... 17.
constexpr std::array<long double, 18> inverseFactorials = [] {
    std::array<long double, 18> c{};
    c[0] = 1;
    for (size_t j = 1; j < c.size(); ++j) {
        c[j] = c[j - 1] / static_cast<long double>(j);
    }
    return c;
}();

// e^x for |x| up to a few hundred: x = k ln 2 + r with |r| <= ln 2 / 2, e^r from its Taylor
// series to r^17 / 17! (below 2^-70 of the sum), scaled by 2^k exactly.
long double exponential(long double x) {
    // ln 2 in two parts, the first with 32 bits so that k times it is exact.
    constexpr long double ln2High = 0x1.62e42fefp-1L;
    constexpr long double ln2Low = 0.693147180559945309417232121458176568L - ln2High;
    constexpr long double inverseLn2 = 1.44269504088896340735992468100189214L;
    const long double scaled = x * inverseLn2;
    const auto k = static_cast<int64_t>(scaled + (scaled < 0 ? -0.5L : 0.5L));
    const long double r =
        (x - static_cast<long double>(k) * ln2High) - static_cast<long double>(k) * ln2Low;
    long double sum = inverseFactorials.back();
    for (size_t j = inverseFactorials.size() - 1; j-- > 0;) {
        sum = sum * r + inverseFactorials[j];
    }
    return std::ldexp(sum, int(k));
}

// --- Loader's saddle-point form ---------------------------------------------------------------

// delta(k) = ln k! - (k ln k - k + ln(2 pi k) / 2), Stirling's error, for k >= 1.
constexpr std::array<long double, 16> smallStirlingErrors = {
    0, // unused
    0.08106146679532725821967026L,
    0.04134069595540929409382208L,
    0.02767792568499833914878929L,
    0.02079067210376509311152277L,
    0.01664469118982119216319487L,
    0.01387612882307074799874573L,
    0.01189670994589177009505572L,
    0.01041126526197209649747857L,
    0.009255462182712732917728637L,
    0.008330563433362871256469319L,
    0.007573675487951840794972024L,
    0.006942840107209529865664153L,
    0.006408994188004207068439631L,
    0.005951370112758847735624416L,
    0.00555473355196280137103869L,
};

long double stirlingError(int64_t k) {
    if (k < int64_t(smallStirlingErrors.size())) {
        return smallStirlingErrors[size_t(k)];
    }
    // The series sum B(2j) / (2j (2j - 1) k^(2j - 1)); for k >= 16 its terms from the tenth on
    // are below 1e-21, and for larger k fewer terms reach the same.
    constexpr long double s0 = 1.0L / 12, s1 = 1.0L / 360, s2 = 1.0L / 1260, s3 = 1.0L / 1680,
                          s4 = 1.0L / 1188, s5 = 691.0L / 360360, s6 = 1.0L / 156,
                          s7 = 3617.0L / 122400, s8 = 43867.0L / 244188;
    const long double x = static_cast<long double>(k);
    const long double y = 1 / (x * x);
    if (k > 4096) {
        return (s0 - (s1 - s2 * y) * y) / x;
    }
    if (k > 128) {
        return (s0 - (s1 - (s2 - (s3 - s4 * y) * y) * y) * y) / x;
    }
    return (s0 -
            (s1 - (s2 - (s3 - (s4 - (s5 - (s6 - (s7 - s8 * y) * y) * y) * y) * y) * y) * y) * y) /
           x;
}

// The deviance x ln(x / e) + e - x of a cell with count x and expected count
// e = rowTotal colTotal / n, where x is near e (the mode's cells): from
// v = (x - e) / (x + e) it is (x - e) v + 2 x (v^3 / 3 + v^5 / 5 + ...), with x - e formed
// exactly as (x n - rowTotal colTotal) / n, so nothing cancels however close x and e are.
long double deviance(int64_t x, int64_t rowTotal, int64_t colTotal, int64_t n) {
    const __int128 product = static_cast<__int128>(rowTotal) * colTotal;
    const long double whole = extended(n);
    if (x == 0) {
        return extended(product) / whole;
    }
    const __int128 scaled = static_cast<__int128>(x) * n;
    const long double difference = extended(scaled - product);
    const long double v = difference / extended(scaled + product);
    const long double v2 = v * v;
    long double sum = difference * v / whole;
    long double power = 2 * extended(x) * v;
    // |v| is at most about 1/3 at the mode, so the terms shrink at least ninefold each.
    for (int j = 1; j < 10000; ++j) {
        power *= v2;
        const long double next = sum + power / static_cast<long double>(2 * j + 1);
        if (next == sum) {
            break;
        }
        sum = next;
    }
    return sum;
}

} // namespace

ModeProbability::ModeProbability(int64_t largestWhole) {
    if (largestWhole > tableLimit) {
        return;
    }
    mantissas_.resize(size_t(largestWhole) + 1);
    inverseMantissas_.resize(size_t(largestWhole) + 1);
    exponents_.resize(size_t(largestWhole) + 1);
    // k! = 2^exponent (high + low), high + low a double-double in [1, 2): each step multiplies
    // it by k exactly up to 2^-104, so the mantissa kept is k! rounded once.
    double high = 1;
    double low = 0;
    int32_t exponent = 0;
    mantissas_[0] = 1;
    inverseMantissas_[0] = 1;
    exponents_[0] = 0;
    for (int64_t k = 1; k <= largestWhole; ++k) {
        const double factor = static_cast<double>(k);
        double product = 0;
        double error = 0;
        exactProduct(high, factor, product, error);
        const double rest = error + low * factor;
        high = product + rest;
        low = rest - (high - product);
        // Back into [1, 2) by the power of two of high's exponent field, exactly.
        const int shift = int((std::bit_cast<uint64_t>(high) >> 52) & 0x7ff) - 1023;
        const double scale = std::bit_cast<double>(static_cast<uint64_t>(1023 - shift) << 52);
        high *= scale;
        low *= scale;
        exponent += shift;
        mantissas_[size_t(k)] = high;
        // high + low is exact in extended precision to 2^-64, and so is its inverse: the double
        // nearest to the inverse of the factorial's mantissa but for a rare last bit.
        inverseMantissas_[size_t(k)] = static_cast<double>(
            1 / (static_cast<long double>(high) + static_cast<long double>(low)));
        exponents_[size_t(k)] = exponent;
    }
}

// With the cells a, b, c, d of the 2 x 2 table at the mode and its margins, Stirling's formula
// for every factorial of P = r1! r2! c1! c2! / (n! a! b! c! d!) leaves
// P = (2 pi)^((3 - z) / 2) sqrt(r1 r2 c1 c2 / (n prod x)) exp(sum delta - sum deviance), the
// product over the z cells that are not 0, Stirling's errors delta added for the margins and
// taken away for n and the cells, the cells' deviances from their expected counts taken away.
long double ModeProbability::saddlePoint(const Hypergeometric& d, int64_t mode) {
    const int64_t r1 = d.r1();
    const int64_t r2 = d.r2();
    const int64_t c1 = d.c1();
    const int64_t n = r1 + r2;
    const int64_t c2 = n - c1;
    const int64_t cells[4] = {mode, r1 - mode, c1 - mode, r2 - c1 + mode};
    const int64_t rowOf[4] = {r1, r1, r2, r2};
    const int64_t colOf[4] = {c1, c2, c1, c2};
    long double exponent = stirlingError(r1) + stirlingError(r2) + stirlingError(c1) +
                           stirlingError(c2) - stirlingError(n);
    long double ratio = extended(r1) * extended(r2) * extended(c1) * extended(c2) / extended(n);
    int nonZero = 0;
    for (int i = 0; i < 4; ++i) {
        exponent -= deviance(cells[i], rowOf[i], colOf[i], n);
        if (cells[i] > 0) {
            exponent -= stirlingError(cells[i]);
            ratio /= extended(cells[i]);
            ++nonZero;
        }
    }
    // (2 pi)^((3 - z) / 2) for z = 4, 3 and 2 (the row totals are not 0, so z >= 2).
    constexpr long double twoPiPowers[3] = {0.398942280401432677939946059934381868L, 1,
                                            2.50662827463100050241576528481104525L};
    return twoPiPowers[4 - nonZero] * std::sqrt(ratio) * exponential(exponent);
}

StoredInversion::StoredInversion(const Hypergeometric& d, int64_t mode, double modeProbability) {
    walkFromMode(
        d, mode, modeProbability,
        [&](int64_t value, double sum) {
            sums_.push_back(sum);
            values_.push_back(value);
            return false;
        },
        mass_);
}

} // namespace chisq
