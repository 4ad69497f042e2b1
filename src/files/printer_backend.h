#pragma once

#include "files/print_job.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace chisq {

// How the printer reaches the system's printing service.
class PrinterBackend {
  public:
    virtual ~PrinterBackend() = default;

    // The system's default printer; nullopt when there is none or it is not among the printers
    // the system lists. A query that fails for another reason throws EOSError.
    virtual std::optional<std::u16string> defaultPrinter() = 0;

    // Starts a job with its first page on the named printer; nullptr when the printer cannot be
    // opened for drawing.
    virtual std::unique_ptr<PrintJob> startJob(const std::u16string& printer,
                                               std::u16string_view documentName) = 0;
};

} // namespace chisq
