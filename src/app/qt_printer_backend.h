#pragma once

#include "files/printer_backend.h"

#include <QString>
#include <optional>

namespace chisq {

// The system's printers as Qt sees them (CUPS on Linux), or, for tests, a PDF file that stands
// for the default printer.
class QtPrinterBackend : public PrinterBackend {
  public:
    QtPrinterBackend() = default;
    static std::unique_ptr<QtPrinterBackend> pdfFile(const QString& path);

    std::optional<std::u16string> defaultPrinter() override;
    std::unique_ptr<PrintJob> startJob(const std::u16string& printer,
                                       std::u16string_view documentName) override;

  private:
    std::optional<QString> pdfPath_;
};

} // namespace chisq
