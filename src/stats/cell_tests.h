#pragma once

#include "stats/cell_statistics.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace chisq {

// One cell tested on its own: is its count further from the expected one than independence lets
// it be? Its adjusted residual is standard normal under independence.
struct CellTest {
    int32_t row = 0;
    int32_t col = 0;
    int64_t count = 0;
    double expected = 0;
    double residual = 0;    // the adjusted residual
    double pValue = 0;      // two-sided, 2 P(Z > |residual|)
    double pHolm = 0;       // adjusted for the number of cells by Holm's step-down method
    double pBonferroni = 0; // the same by Bonferroni's
};

// Where the dependence lies: every cell of a table of two rows and two columns or more tested,
// with its p-value adjusted for the number of cells tested, as R's p.adjust adjusts them (ties
// share the adjusted value of the first of them). The cells' |residual|s are sorted once (8 bytes
// a cell while the tests are set up); only those whose Holm's value is below 1 are kept, and
// everything else is worked out when a cell is asked for.
class CellTests {
  public:
    // No cells are tested where the residuals are undefined (a single row or column).
    explicit CellTests(const CellStatistics& cells);

    // How many cells are tested: every cell, or none.
    int64_t size() const { return tested_; }
    CellTest at(int32_t r, int32_t c) const;
    // The n cells of largest |residual|, largest first; among equal ones, in the table's order
    // (row by row).
    std::vector<CellTest> largest(size_t n) const;

  private:
    double residual(int32_t r, int32_t c) const;
    double holmOf(double size) const;

    static constexpr size_t searchBlock = 64;

    const CellStatistics& cells_;
    std::optional<AdjustedResiduals> residuals_;
    int64_t tested_ = 0;
    // The largest |residual|s, largest first, as far as Holm's adjusted p-value stays below 1,
    // and that value at each place; every other cell's is 1.
    std::vector<double> largestFirst_;
    std::vector<double> holm_;
    std::vector<double> blockStarts_; // every searchBlock-th of largestFirst_
};

// The two-sided p-value of a standard normal statistic: 2 P(Z > |z|).
double twoSidedNormalP(double z);

// The usual shading of a cell by its adjusted residual: none within +-2 (about the 5 % level of a
// single cell), a light shade beyond, a strong one beyond +-4; above the expected count or below.
enum class ResidualShade { None, Above, StronglyAbove, Below, StronglyBelow };
inline constexpr double shadedResidual = 2;
inline constexpr double stronglyShadedResidual = 4;
ResidualShade residualShade(double residual);

} // namespace chisq
