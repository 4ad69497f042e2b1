#pragma once

#include <algorithm>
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
        return static_cast<int64_t>(static_cast<__int128>(r1_ + 1) * (c1_ + 1) / (r1_ + r2_ + 2));
    }

    // P(k - 1) / P(k) and P(k + 1) / P(k). Every factor is an exact integer in Real.
    template <class Real> Real ratioDown(int64_t k) const {
        return Real(k) * Real(r2_ - c1_ + k) / (Real(r1_ - k + 1) * Real(c1_ - k + 1));
    }
    template <class Real> Real ratioUp(int64_t k) const {
        return Real(r1_ - k) * Real(c1_ - k) / (Real(k + 1) * Real(r2_ - c1_ + k + 1));
    }

    // The value at which the distribution function first reaches `uniform` (in [0, 1)) times the
    // whole mass. The probabilities are taken relative to the mode, outward until what is left
    // of each tail is below 2^-60 of the sum, in double arithmetic only (no library function
    // whose last bit may differ between systems), so that a uniform gives the same value on
    // every machine. `weights` is room the caller keeps between draws.
    int64_t draw(double uniform, std::vector<double>& weights) const;

  private:
    int64_t r1_, r2_, c1_;
};

} // namespace chisq
