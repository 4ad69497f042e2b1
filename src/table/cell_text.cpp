/*
 * Keeps one cell's text in 16 bytes. The tag says where the text is: a value up to 7 is the length
 * of a text held in the units themselves, and heapTag means the units hold a heap pointer and a
 * 48-bit length. Every constructor starts from the empty inline state, so `assign` and `takeFrom`
 * can always call `release` first. A move copies the raw bytes and sets the source's tag to 0, so
 * only one object ever frees a given buffer.
 */
#include "table/cell_text.h"

#include <algorithm>
#include <cstring>

namespace chisq {

CellText::CellText() noexcept : units_{}, tag_(0) {}

CellText::CellText(std::u16string_view text) : CellText() {
    assign(text);
}

CellText::CellText(const CellText& other) : CellText() {
    assign(other.view());
}

CellText::CellText(CellText&& other) noexcept : CellText() {
    // `takeFrom` leaves `other` empty, so its destructor frees nothing that this object now owns.
    takeFrom(other);
}

CellText& CellText::operator=(const CellText& other) {
    assign(other.view());
    return *this;
}

CellText& CellText::operator=(CellText&& other) noexcept {
    // Without this check, `release` would delete the buffer that `takeFrom` is about to copy back
    // from the same object.
    if (this != &other) {
        release();
        takeFrom(other);
    }
    return *this;
}

CellText::~CellText() {
    release();
}

std::u16string_view CellText::view() const noexcept {
    if (onHeap()) {
        return {heapData(), heapSize()};
    }
    return {units_, tag_};
}

void CellText::assign(std::u16string_view text) {
    // The new text is copied out before the old one is released, because it may be a view of it.
    if (text.size() <= inlineCapacity) {
        char16_t copy[inlineCapacity];
        std::copy(text.begin(), text.end(), copy);
        release();
        storeInline(copy, text.size());
    } else {
        // The buffer is allocated before `release`, so if `new` throws, the old text is still
        // intact.
        char16_t* data = new char16_t[text.size()];
        std::copy(text.begin(), text.end(), data);
        release();
        storeHeap(data, text.size());
    }
}

char16_t* CellText::heapData() const noexcept {
    char16_t* data;
    std::memcpy(&data, units_, sizeof data);
    return data;
}

size_t CellText::heapSize() const noexcept {
    // The three units give the length back 16 bits at a time. For example, 70000 (0x11170) is
    // stored as units 4, 5 and 6 = 0x1170, 0x0001, 0.
    return size_t(units_[4]) | size_t(units_[5]) << 16 | size_t(units_[6]) << 32;
}

void CellText::storeHeap(char16_t* data, size_t size) noexcept {
    std::memcpy(units_, &data, sizeof data);
    units_[4] = char16_t(size);
    units_[5] = char16_t(size >> 16);
    units_[6] = char16_t(size >> 32);
    tag_ = heapTag;
}

void CellText::storeInline(const char16_t* units, size_t size) noexcept {
    std::copy(units, units + size, units_);
    tag_ = uint16_t(size);
}

void CellText::release() noexcept {
    if (onHeap()) {
        delete[] heapData();
    }
    // With tag 0, `view` reads an empty inline text until `storeInline` or `storeHeap` sets a new
    // tag.
    tag_ = 0;
}

void CellText::takeFrom(CellText& other) noexcept {
    // All seven units are copied whatever the mode, which carries the inline units or the pointer
    // and length alike.
    std::memcpy(units_, other.units_, sizeof units_);
    tag_ = other.tag_;
    other.tag_ = 0;
}

} // namespace chisq
