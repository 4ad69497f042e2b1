#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace chisq {

// Grows a vector to hold index size - 1. A vector filled from empty doubles its capacity but
// stops at the count the grid can show, so a column filled to the row count holds exactly that
// many cells; past that it grows by an eighth, so that adding row after row still copies each
// column only now and then.
template <typename T>
void growTo(std::vector<T>& items, size_t size, size_t limit, const T& fill = T()) {
    if (items.size() >= size) {
        return;
    }
    const size_t capacity = items.capacity();
    if (capacity < size) {
        items.reserve(std::max({size, std::min(2 * capacity, limit), capacity + capacity / 8}));
    }
    items.resize(size, fill);
}

} // namespace chisq
