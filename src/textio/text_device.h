#pragma once

#include <string_view>

namespace chisq {

// Something other than a file that a TextFile can be bound to, such as the printer. Opening the
// bound TextFile for writing opens the device; the device counts as a character device, so a
// flush hands the buffered bytes over at once. Its operations report failures by throwing.
class TextDevice {
  public:
    virtual ~TextDevice() = default;
    virtual void open() = 0;
    virtual void write(std::string_view bytes) = 0;
    virtual void close() = 0;
};

} // namespace chisq
