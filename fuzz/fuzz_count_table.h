#pragma once

// A table of counts taken from a fuzz input: 1 to 8 rows and 1 to 8 columns from its first byte,
// then the counts row by row, each as the target's own takeCount reads it.

#include "fuzz_input.h"
#include "table/count_rule.h"

#include <cstdint>

namespace chisq::fuzz {

template <class TakeCount> CountTable countTableFrom(InputReader& input, TakeCount takeCount) {
    const auto shape = input.take<uint8_t>();
    CountTable table;
    table.rows = (shape & 7) + 1;
    table.cols = (shape >> 3 & 7) + 1;
    for (int32_t i = 0; i < table.rows * table.cols; ++i) {
        table.counts.push_back(takeCount(input));
    }
    return table;
}

} // namespace chisq::fuzz
