#include "table/cell_column.h"

#include <algorithm>
#include <optional>

namespace chisq {

namespace {

// A packed cell: bit 0 clear, the length in bits 1-3 and the characters from bit 4 up, four bits
// each, as indexes into this alphabet. All bits clear is the empty text, so new cells read as
// empty. A cell with bit 0 set holds, above it, the index of its text kept aside.
constexpr char16_t alphabet[16] = {u'0', u'1', u'2', u'3', u'4', u'5', u'6', u'7',
                                   u'8', u'9', u' ', u'+', u'-', u'.', u',', u'E'};
constexpr size_t packedCapacity = 7;
constexpr uint32_t storedTag = 1;

int symbolOf(char16_t ch) {
    if (ch >= u'0' && ch <= u'9') {
        return ch - u'0';
    }
    const char16_t* found = std::find(alphabet + 10, std::end(alphabet), ch);
    return found != std::end(alphabet) ? int(found - alphabet) : -1;
}

std::optional<uint32_t> packed(std::u16string_view text) {
    if (text.size() > packedCapacity) {
        return std::nullopt;
    }
    uint32_t cell = uint32_t(text.size()) << 1;
    for (size_t i = 0; i < text.size(); ++i) {
        const int symbol = symbolOf(text[i]);
        if (symbol < 0) {
            return std::nullopt;
        }
        cell |= uint32_t(symbol) << (4 + 4 * i);
    }
    return cell;
}

} // namespace

CellRead::CellRead(std::u16string_view stored) noexcept
    : stored_(stored.data()), size_(stored.size()) {}

CellRead::CellRead(const char16_t* units, size_t size) noexcept : size_(size) {
    std::copy(units, units + std::min(size, shortCapacity), units_);
}

void CellColumn::growTo(size_t size, size_t limit) {
    chisq::growTo(packed_, size, limit);
}

CellRead CellColumn::at(size_t index) const {
    const uint32_t cell = packed_[index];
    if (cell & storedTag) {
        return CellRead(stored_[cell >> 1].view());
    }
    char16_t units[packedCapacity];
    const size_t size = (cell >> 1) & 7;
    for (size_t i = 0; i < size; ++i) {
        units[i] = alphabet[(cell >> (4 + 4 * i)) & 15];
    }
    return CellRead(units, size);
}

void CellColumn::set(size_t index, std::u16string_view text) {
    // A text kept aside is copied before anything moves: it may be a view of this column's own.
    const uint32_t cell = packed(text).value_or(storedTag);
    const uint32_t replaced = packed_[index];
    packed_[index] = cell == storedTag ? store(CellText(text)) : cell;
    releaseStored(replaced);
}

void CellColumn::append(std::u16string_view text) {
    const std::optional<uint32_t> cell = packed(text);
    packed_.push_back(cell ? *cell : store(CellText(text)));
}

size_t CellColumn::bytes() const noexcept {
    size_t total = packed_.capacity() * sizeof(uint32_t) + stored_.capacity() * sizeof(CellText) +
                   freeSlots_.capacity() * sizeof(uint32_t);
    for (const CellText& text : stored_) {
        total += text.heapBytes();
    }
    return total;
}

size_t CellColumn::bytesFor(std::u16string_view text) noexcept {
    if (packed(text)) {
        return sizeof(uint32_t);
    }
    return sizeof(uint32_t) + sizeof(CellText) + CellText::heapBytesFor(text.size());
}

uint32_t CellColumn::store(CellText&& text) {
    size_t slot;
    if (freeSlots_.empty()) {
        slot = stored_.size();
        stored_.push_back(std::move(text));
    } else {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
        stored_[slot] = std::move(text);
    }
    return uint32_t(slot) << 1 | storedTag;
}

void CellColumn::releaseStored(uint32_t cell) {
    if (cell & storedTag) {
        const uint32_t slot = cell >> 1;
        stored_[slot] = CellText();
        freeSlots_.push_back(slot);
    }
}

} // namespace chisq
