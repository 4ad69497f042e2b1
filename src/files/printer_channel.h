#pragma once

#include "files/print_layout.h"
#include "textio/code_page.h"
#include "textio/text_device.h"

#include <optional>
#include <string>
#include <string_view>

namespace chisq {

class Printer;

// The printer text channel: a TextFile bound to it (with LF line ends) starts a job on open and
// ends it on close. Every write is text that has reached the printer; it is decoded from the code
// page, cut at each LF into pieces that are placed on the page, and each LF starts a new line.
class PrinterChannel : public TextDevice {
  public:
    PrinterChannel(Printer& printer, const CodePage& codePage);

    void open() override;
    void write(std::string_view bytes) override;
    void close() override;

    // Discards the job that open started, if it is still open; a later close does nothing.
    void abandon() noexcept;

  private:
    Printer& printer_;
    const CodePage& codePage_;
    std::optional<PrintLayout> layout_; // while a job is open
    std::u16string piece_;
};

} // namespace chisq
