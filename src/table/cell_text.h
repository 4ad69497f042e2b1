#pragma once

#include <cstdint>
#include <string_view>

namespace chisq {

// One cell's text in 16 bytes: up to seven UTF-16 units inline, a longer text on the heap.
// Most cells hold short counts, so a table of millions of cells needs no allocation per cell.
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
    void assign(std::u16string_view text);

private:
    static constexpr size_t inlineCapacity = 7;
    union {
        char16_t inline_[inlineCapacity];
        struct {
            char16_t* data;
            uint32_t size;
        } heap_;
    };
    uint16_t tag_; // inline length, or heapTag
};

} // namespace chisq
