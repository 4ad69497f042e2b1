#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace chisq {

// One cell's text in 16 bytes: up to seven UTF-16 units inline, a longer text on the heap. A
// column keeps in this form the texts it cannot pack, so a short one still needs no allocation.
class CellText {
  public:
    CellText() noexcept;
    explicit CellText(std::u16string_view text);
    CellText(const CellText& other);
    CellText(CellText&& other) noexcept;
    CellText& operator=(const CellText& other);
    CellText& operator=(CellText&& other) noexcept;
    ~CellText();

    std::u16string_view view() const noexcept;
    // What a text of that many units takes beyond these 16 bytes, and what this one takes.
    static size_t heapBytesFor(size_t units) noexcept {
        return units > inlineCapacity ? units * sizeof(char16_t) : 0;
    }
    size_t heapBytes() const noexcept { return heapBytesFor(view().size()); }
    // The text may be a view of this cell's own text.
    void assign(std::u16string_view text);

  private:
    static constexpr size_t inlineCapacity = 7;
    static constexpr uint16_t heapTag = 0xFFFF;

    bool onHeap() const noexcept { return tag_ == heapTag; }
    char16_t* heapData() const noexcept;
    size_t heapSize() const noexcept;
    void storeHeap(char16_t* data, size_t size) noexcept;
    void storeInline(const char16_t* units, size_t size) noexcept;
    void release() noexcept;
    void takeFrom(CellText& other) noexcept;

    // Inline: the units themselves. On the heap: the pointer in units 0-3 and the length, 48 bits,
    // in units 4-6. Keeping the tag in the last two bytes is what makes the whole fit in 16.
    alignas(char16_t*) char16_t units_[inlineCapacity];
    uint16_t tag_; // inline length, or heapTag
};

static_assert(sizeof(CellText) == 16);

} // namespace chisq
