#pragma once

#include "files/print_job.h"
#include "files/printer_backend.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace chisq {

// The program's one printer. The first job that finds a default printer keeps it for the rest of
// the run; one job runs at a time.
class Printer {
  public:
    explicit Printer(std::unique_ptr<PrinterBackend> backend);
    ~Printer(); // a job still open is ended, so what it placed prints
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;

    // Starts a job with its first page. Throws EPrinter when a job is already open, when there is
    // no default printer or when it cannot be opened for drawing; EOSError when the query fails.
    void beginDoc(std::u16string_view documentName);

    bool printing() const { return job_ != nullptr; }

    // The open job's current page; only while printing.
    PrintSurface& surface();

    // Ends the job; the document goes to the printer. The printer is free again even when this
    // throws.
    void endDoc();

    // Discards the open job, if any.
    void abort() noexcept;

  private:
    const std::u16string& findDefaultPrinter();

    std::unique_ptr<PrinterBackend> backend_;
    std::optional<std::u16string> printerName_;
    std::unique_ptr<PrintJob> job_;
};

} // namespace chisq
