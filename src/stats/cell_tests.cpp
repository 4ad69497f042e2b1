#include "stats/cell_tests.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace chisq {

double twoSidedNormalP(double z) {
    // erfc keeps its relative accuracy far into the tail, where 1 - Phi would round to 0.
    return static_cast<double>(std::erfc(std::fabs(static_cast<long double>(z)) / std::sqrt(2.0L)));
}

ResidualShade residualShade(double residual) {
    const double size = std::fabs(residual);
    if (!(size >= shadedResidual)) {
        return ResidualShade::None;
    }
    const bool strong = size >= stronglyShadedResidual;
    if (residual > 0) {
        return strong ? ResidualShade::StronglyAbove : ResidualShade::Above;
    }
    return strong ? ResidualShade::StronglyBelow : ResidualShade::Below;
}

CellTests::CellTests(const CellStatistics& cells) : cells_(cells) {
    if (!cells.residualsDefined()) {
        return;
    }
    residuals_.emplace(cells);
    const CountTable& table = cells.table();
    largestFirst_.reserve(size_t(table.rows) * size_t(table.cols));
    for (int32_t r = 1; r <= table.rows; ++r) {
        for (int32_t c = 1; c <= table.cols; ++c) {
            largestFirst_.push_back(std::fabs(residual(r, c)));
        }
    }
    std::sort(largestFirst_.begin(), largestFirst_.end(), std::greater<>());
    // Step i (from 0) of Holm's method multiplies the i-th smallest p-value by m - i, and no
    // adjusted value may be below one before it.
    const double m = double(largestFirst_.size());
    holm_.resize(largestFirst_.size());
    double highest = 0;
    for (size_t i = 0; i < largestFirst_.size(); ++i) {
        highest =
            std::max(highest, std::min(1.0, (m - double(i)) * twoSidedNormalP(largestFirst_[i])));
        holm_[i] = highest;
    }
}

double CellTests::residual(int32_t r, int32_t c) const {
    return static_cast<double>(residuals_->at(cells_.deviation(r, c), r, c));
}

CellTest CellTests::at(int32_t r, int32_t c) const {
    CellTest test;
    test.row = r;
    test.col = c;
    test.count = cells_.table().at(r, c);
    test.expected = static_cast<double>(cells_.expected(r, c));
    test.residual = residual(r, c);
    test.pValue = twoSidedNormalP(test.residual);
    test.pBonferroni = std::min(1.0, double(size()) * test.pValue);
    const auto first = std::lower_bound(largestFirst_.begin(), largestFirst_.end(),
                                        std::fabs(test.residual), std::greater<>());
    test.pHolm = holm_[size_t(first - largestFirst_.begin())];
    return test;
}

std::vector<CellTest> CellTests::largest(size_t n) const {
    std::vector<CellTest> found;
    n = std::min(n, largestFirst_.size());
    if (n == 0) {
        return found;
    }
    const double threshold = largestFirst_[n - 1];
    const CountTable& table = cells_.table();
    for (int32_t r = 1; r <= table.rows; ++r) {
        for (int32_t c = 1; c <= table.cols; ++c) {
            if (std::fabs(residual(r, c)) >= threshold) {
                found.push_back(at(r, c));
            }
        }
    }
    std::stable_sort(found.begin(), found.end(), [](const CellTest& a, const CellTest& b) {
        return std::fabs(a.residual) > std::fabs(b.residual);
    });
    found.resize(n);
    return found;
}

} // namespace chisq
