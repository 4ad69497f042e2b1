#pragma once

#include "files/printer.h"

#include <QString>
#include <memory>
#include <optional>

namespace chisq {

class QtPrintJob;

// The system's printers as Qt sees them (CUPS on Linux), or, for tests, a PDF file that stands
// for the default printer. Each job is drawn with QPainter into a PDF document, which a queue
// gets when the job ends.
class QtPrintDevice : public PrintDevice {
  public:
    QtPrintDevice();
    ~QtPrintDevice() override;
    static std::unique_ptr<QtPrintDevice> pdfFile(const QString& path);

    std::optional<std::u16string> defaultPrinter() override;
    bool startJob(const std::u16string& printer, std::u16string_view documentName) override;
    // Throws EPrinter (InvalidPrinter) when the document was not completed or the queue took no
    // job.
    void endJob() override;
    void abortJob() noexcept override;

    void setFont(std::u16string_view name, int32_t points) override;
    TextExtent measure(std::u16string_view text) const override;
    int32_t charHeight() const override;
    int32_t pageWidth() const override;
    int32_t pageHeight() const override;
    void drawText(int32_t x, int32_t y, std::u16string_view text) override;
    // Throws EPrinter (InvalidPrinter) when the printer cannot begin the page.
    void newPage() override;

  private:
    std::optional<QString> pdfPath_;
    std::unique_ptr<QtPrintJob> job_; // the open job
};

} // namespace chisq
