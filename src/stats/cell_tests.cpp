#include "stats/cell_tests.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace chisq {

double twoSidedNormalP(double z) {
    // erfc keeps its relative accuracy far into the tail, where 1 - Phi would round to 0.
    return std::erfc(std::fabs(z) * M_SQRT1_2);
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
    tested_ = int64_t(largestFirst_.size());
    // Step i (from 0) of Holm's method multiplies the i-th smallest p-value by m - i, and no
    // adjusted value may be below one before it. Once one reaches 1 every later one is 1: only
    // the steps before are kept, usually a few cells, so that a cell's place is found at once.
    const double m = double(largestFirst_.size());
    double highest = 0;
    size_t i = 0;
    for (; i < largestFirst_.size() && highest < 1; ++i) {
        highest =
            std::max(highest, std::min(1.0, (m - double(i)) * twoSidedNormalP(largestFirst_[i])));
        holm_.push_back(highest);
    }
    largestFirst_.resize(i);
    largestFirst_.shrink_to_fit();
    for (size_t j = 0; j < largestFirst_.size(); j += searchBlock) {
        blockStarts_.push_back(largestFirst_[j]);
    }
}

double CellTests::residual(int32_t r, int32_t c) const {
    return static_cast<double>(residuals_->at(cells_.deviation(r, c), r, c));
}

// The first place of size among the largest, found first among the blocks' first entries, which
// stay in the processor's cache, then within one block: a search over the whole array would miss
// the cache at nearly every step of every cell.
double CellTests::holmOf(double size) const {
    const auto block =
        std::lower_bound(blockStarts_.begin(), blockStarts_.end(), size, std::greater<>());
    // The block before holds the first place that is not larger than size, if any does.
    const size_t from =
        block == blockStarts_.begin() ? 0 : size_t(block - blockStarts_.begin() - 1) * searchBlock;
    const auto stop =
        largestFirst_.begin() + std::min(largestFirst_.size(), from + 2 * searchBlock);
    const auto first = std::lower_bound(largestFirst_.begin() + from, stop, size, std::greater<>());
    return first == largestFirst_.end() ? 1 : holm_[size_t(first - largestFirst_.begin())];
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
    test.pHolm = holmOf(std::fabs(test.residual));
    return test;
}

std::vector<CellTest> CellTests::largest(size_t n) const {
    // The n largest so far, the least of them on top; of equal ones the later cell is the lesser.
    struct Place {
        double size;
        int32_t row;
        int32_t col;
    };
    const auto greater = [](const Place& a, const Place& b) {
        return a.size != b.size ? a.size > b.size
                                : std::pair(a.row, a.col) < std::pair(b.row, b.col);
    };
    std::vector<Place> kept;
    const CountTable& table = cells_.table();
    for (int32_t r = 1; r <= table.rows && size() > 0; ++r) {
        for (int32_t c = 1; c <= table.cols; ++c) {
            const Place place{std::fabs(residual(r, c)), r, c};
            if (kept.size() < n) {
                kept.push_back(place);
                std::push_heap(kept.begin(), kept.end(), greater);
            } else if (n > 0 && greater(place, kept.front())) {
                std::pop_heap(kept.begin(), kept.end(), greater);
                kept.back() = place;
                std::push_heap(kept.begin(), kept.end(), greater);
            }
        }
    }
    std::sort(kept.begin(), kept.end(), greater);
    std::vector<CellTest> found;
    for (const Place& place : kept) {
        found.push_back(at(place.row, place.col));
    }
    return found;
}

} // namespace chisq
