#pragma once

#include "table/cell_text.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>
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

// One cell's text as read from a column. A short text is decoded into the value itself, a long
// one is a view of the column's copy, valid until that cell or its column changes.
class CellRead {
  public:
    CellRead() noexcept = default;
    explicit CellRead(std::u16string_view stored) noexcept;
    CellRead(const char16_t* units, size_t size) noexcept;

    std::u16string_view view() const noexcept {
        return stored_ != nullptr ? std::u16string_view(stored_, size_)
                                  : std::u16string_view(units_, size_);
    }
    operator std::u16string_view() const noexcept { return view(); }

    friend bool operator==(const CellRead& a, const CellRead& b) noexcept {
        return a.view() == b.view();
    }
    friend bool operator==(const CellRead& a, std::u16string_view b) noexcept {
        return a.view() == b;
    }

  private:
    static constexpr size_t shortCapacity = 7;

    const char16_t* stored_ = nullptr;
    size_t size_ = 0;
    char16_t units_[shortCapacity] = {};
};

// The cell texts of one grid column, top to bottom, 4 bytes a cell for a short text: up to seven
// characters of the digits, the space and the signs and points of numbers are packed into the
// cell itself, four bits each. Any other text is kept aside in the column and the cell holds its
// index, so a table of counts takes a quarter of what a 16-byte cell would.
class CellColumn {
  public:
    size_t size() const noexcept { return packed_.size(); }
    void reserve(size_t size) { packed_.reserve(size); }
    // Empty cells up to index size - 1, grown as the grid grows its lines (see growTo).
    void growTo(size_t size, size_t limit);

    CellRead at(size_t index) const;
    // The text may be a view of a cell of any column.
    void set(size_t index, std::u16string_view text);
    void append(std::u16string_view text);

    // The memory the column holds, its spare capacity included.
    size_t bytes() const noexcept;
    // What one more cell of this text adds to a column.
    static size_t bytesFor(std::u16string_view text) noexcept;

  private:
    uint32_t store(CellText&& text);
    void releaseStored(uint32_t cell);

    std::vector<uint32_t> packed_;
    std::vector<CellText> stored_;    // the texts that do not pack
    std::vector<uint32_t> freeSlots_; // indexes of stored_ that no cell uses
};

// The grid's vector of columns moves them as it grows; a copy would free the texts that a
// CellRead being written into another cell still points to.
static_assert(std::is_nothrow_move_constructible_v<CellColumn>);

} // namespace chisq
