#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

namespace chisq {

// The distribution of the first cell k of a 2 x 2 table among all tables with its margins: row
// totals r1 and r2, first column total c1. Fisher's test sums it; a random table with fixed
// margins draws each of its cells from it.
class Hypergeometric {
  public:
    Hypergeometric(int64_t r1, int64_t r2, int64_t c1) : r1_(r1), r2_(r2), c1_(c1) {}

    int64_t r1() const { return r1_; }
    int64_t r2() const { return r2_; }
    int64_t c1() const { return c1_; }
    int64_t low() const { return std::max<int64_t>(0, c1_ - r2_); }
    int64_t high() const { return std::min(r1_, c1_); }
    // floor((r1 + 1)(c1 + 1) / (n + 2)), whose product can pass 2^63.
    int64_t mode() const {
        if (narrow()) {
            return settledMode(double(r1_ + 1) * double(c1_ + 1) / double(r1_ + r2_ + 2));
        }
        return static_cast<int64_t>(static_cast<__int128>(r1_ + 1) * (c1_ + 1) / (r1_ + r2_ + 2));
    }
    // The same from 1 / (n + 2) as a double, which a random table forms once for a column.
    int64_t mode(double inverseDivisor) const {
        if (narrow()) {
            return settledMode(double((r1_ + 1) * (c1_ + 1)) * inverseDivisor);
        }
        return mode();
    }

    // P(k - 1) / P(k) and P(k + 1) / P(k). Every factor is an exact integer in Real.
    template <class Real> Real ratioDown(int64_t k) const {
        return Real(k) * Real(r2_ - c1_ + k) / (Real(r1_ - k + 1) * Real(c1_ - k + 1));
    }
    template <class Real> Real ratioUp(int64_t k) const {
        return Real(r1_ - k) * Real(c1_ - k) / (Real(k + 1) * Real(r2_ - c1_ + k + 1));
    }

  private:
    // Where (r1 + 1)(c1 + 1) fits in 63 bits, a quotient formed in doubles is within one of the
    // mode, and the integers settle it: faster than an integer division.
    bool narrow() const {
        constexpr int64_t limit = int64_t(1) << 31;
        return r1_ < limit && c1_ < limit;
    }
    int64_t settledMode(double estimate) const {
        const int64_t product = (r1_ + 1) * (c1_ + 1);
        const int64_t divisor = r1_ + r2_ + 2;
        auto quotient = static_cast<int64_t>(estimate);
        if ((quotient + 1) * divisor <= product) {
            ++quotient;
        } else if (quotient * divisor > product) {
            --quotient;
        }
        return quotient;
    }

    int64_t r1_, r2_, c1_;
};

// P(mode) of the hypergeometric distributions whose whole r1 + r2 is at most a given total, each
// to within about 2e-15 of its value, formed by the program's own arithmetic (additions,
// multiplications, divisions and square roots, each rounded as IEEE 754 prescribes; no library
// function whose last bit may differ between systems), so that every machine forms the same
// double. Up to tableLimit the factorials come from a table made once (a double mantissa and a
// power of two for k! and for 1 / k!, each rounded once), and P(mode) is their product in
// double arithmetic; beyond it, from Stirling's series and the deviance of the cells from their
// expected counts (Loader's saddle-point form, as R's dhyper), in extended precision.
class ModeProbability {
  public:
    static constexpr int64_t tableLimit = int64_t(1) << 20;

    // The factor r1! r2! / (r1 + r2)! of P(mode), the same for every c1: a random table forms
    // it once for each column of a row.
    struct ColumnPart {
        double factor = 0;
        int exponent = 0;
    };

    explicit ModeProbability(int64_t largestWhole);

    bool tabulated() const { return !mantissas_.empty(); }

    ColumnPart columnPart(int64_t r1, int64_t r2) const {
        if (!tabulated()) {
            return {};
        }
        return {(m(r1) * m(r2)) * inverse(r1 + r2), x(r1) + x(r2) - x(r1 + r2)};
    }

    // P(mode) of a distribution with low() < high() and r1 + r2 at most the largest whole, from
    // its columnPart(r1, r2).
    double operator()(const ColumnPart& part, const Hypergeometric& d, int64_t mode) const {
        if (!tabulated()) {
            return static_cast<double>(saddlePoint(d, mode));
        }
        const int64_t c2 = d.r1() + d.r2() - d.c1();
        const int64_t b = d.r1() - mode;
        const int64_t c = d.c1() - mode;
        const int64_t e = d.r2() - c;
        // c1! c2! / (a! b! c! e!), the cells of the 2 x 2 table at the mode, in pairs so that
        // the products overlap.
        const double rowPart =
            (m(d.c1()) * m(c2)) * ((inverse(mode) * inverse(b)) * (inverse(c) * inverse(e)));
        const int exponent = part.exponent + x(d.c1()) + x(c2) - x(mode) - x(b) - x(c) - x(e);
        return (part.factor * rowPart) * powerOfTwo(exponent);
    }
    double operator()(const Hypergeometric& d, int64_t mode) const {
        return (*this)(columnPart(d.r1(), d.r2()), d, mode);
    }

    // Loader's form on its own, for the tests.
    static long double saddlePoint(const Hypergeometric& distribution, int64_t mode);

  private:
    double m(int64_t k) const { return mantissas_[size_t(k)]; }
    double inverse(int64_t k) const { return inverseMantissas_[size_t(k)]; }
    int x(int64_t k) const { return exponents_[size_t(k)]; }
    // 2^e exactly, for -1022 <= e <= 1023.
    static double powerOfTwo(int e) {
        return std::bit_cast<double>(static_cast<uint64_t>(1023 + e) << 52);
    }

    std::vector<double> mantissas_;        // k! / 2^exponent, in [1, 2)
    std::vector<double> inverseMantissas_; // 2^exponent / k!, in (1/2, 1]
    std::vector<int32_t> exponents_;       // floor(log2 k!)
};

// Inversion starting from the mode: the values are taken in the order mode, mode + 1, mode - 1,
// mode + 2, mode - 2, ..., one side alone once the other is exhausted, and the first whose
// probability brings the sum above a uniform is the draw. Each probability comes from the one
// before by its exact ratio, in double arithmetic, so a draw costs about 1.6 standard
// deviations of steps. A side is exhausted at the end of the support, where its terms vanish,
// or where what is left of it is below 2^-60 of the sum (the distribution is log-concave, so
// the rest of a side is at most term * ratio / (1 - ratio); looked at once the term is below
// 2^-40 of P(mode)).
//
// walkFromMode calls visit(value, sum) for each value in that order with the sum of the
// probabilities up to it, and stops when visit returns true; it returns false, with the sum of
// every term in `mass`, when both sides are exhausted first.
template <class Visit>
bool walkFromMode(const Hypergeometric& d, int64_t mode, double modeProbability, Visit&& visit,
                  double& mass) {
    // Below this a term is small enough for the side's rest to be looked at.
    const double small = 0x1p-40 * modeProbability;
    const auto exhausted = [small](double term, double ratio, double sum) {
        return term < small && (term == 0 || term * ratio < 0x1p-60 * sum * (1 - ratio));
    };
    double sum = modeProbability;
    if (visit(mode, sum)) {
        return true;
    }
    const int64_t lowest = d.low();
    const int64_t highest = d.high();
    // The factors of each side's next ratio, whole numbers kept exactly in doubles:
    // ratioUp(k) = (r1 - k)(c1 - k) / ((k + 1)(r2 - c1 + k + 1)) and
    // ratioDown(k) = k (r2 - c1 + k) / ((r1 - k + 1)(c1 - k + 1)), k the side's last value.
    const auto base = static_cast<double>(d.r2() - d.c1() + mode);
    auto upA = static_cast<double>(d.r1() - mode);
    auto upB = static_cast<double>(d.c1() - mode);
    auto upC = static_cast<double>(mode + 1);
    double upD = base + 1;
    auto downA = static_cast<double>(mode);
    double downB = base;
    double downC = upA + 1;
    double downD = upB + 1;
    int64_t up = mode;
    int64_t down = mode;
    double upTerm = modeProbability;
    double downTerm = modeProbability;
    bool upOpen = up < highest;
    bool downOpen = down > lowest;
    while (upOpen || downOpen) {
        if (upOpen) {
            const double ratio = upA * upB / (upC * upD);
            upTerm *= ratio;
            ++up;
            sum += upTerm;
            if (visit(up, sum)) {
                return true;
            }
            upA -= 1;
            upB -= 1;
            upC += 1;
            upD += 1;
            upOpen = up < highest && !exhausted(upTerm, ratio, sum);
        }
        if (downOpen) {
            const double ratio = downA * downB / (downC * downD);
            downTerm *= ratio;
            --down;
            sum += downTerm;
            if (visit(down, sum)) {
                return true;
            }
            downA -= 1;
            downB -= 1;
            downC += 1;
            downD += 1;
            downOpen = down > lowest && !exhausted(downTerm, ratio, sum);
        }
    }
    mass = sum;
    return false;
}

// The draw for `uniform` in [0, 1): the first value whose sum passes it, or -1 when the sum of
// every term stays at or below it (P(mode) is exact only to rounding), with that sum in `mass`;
// the caller then draws again with a uniform times that mass.
inline int64_t invertFromMode(const Hypergeometric& d, int64_t mode, double modeProbability,
                              double uniform, double& mass) {
    int64_t found = -1;
    walkFromMode(
        d, mode, modeProbability,
        [&](int64_t value, double sum) {
            if (uniform < sum) {
                found = value;
                return true;
            }
            return false;
        },
        mass);
    return found;
}

// The whole walk of one distribution, kept to draw from it again and again: the same values for
// the same uniforms as invertFromMode, found by a binary search over the sums.
class StoredInversion {
  public:
    StoredInversion(const Hypergeometric& d, int64_t mode, double modeProbability);

    size_t size() const { return sums_.size(); }

    // As invertFromMode.
    int64_t draw(double uniform, double& mass) const {
        // The first sum above the uniform: halving the range without branches, then counting
        // the sums at or below the uniform in the last few, whose comparisons do not wait on
        // one another.
        const double* first = sums_.data();
        size_t length = sums_.size();
        while (length > 16) {
            const size_t half = length / 2;
            first = first[half - 1] <= uniform ? first + half : first;
            length -= half;
        }
        size_t index = size_t(first - sums_.data());
        for (size_t i = 0; i < length; ++i) {
            index += first[i] <= uniform ? 1 : 0;
        }
        if (index == sums_.size()) {
            mass = mass_;
            return -1;
        }
        return values_[index];
    }

  private:
    std::vector<double> sums_;
    std::vector<int64_t> values_;
    double mass_ = 0;
};

} // namespace chisq
