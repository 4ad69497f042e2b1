#pragma once

#include "files/print_job.h"

#include <QPainter>
#include <QPrinter>
#include <memory>

namespace chisq {

// A print job drawn with QPainter on a QPrinter. Device units are the printer's resolution; the
// page is the printer's printable area with its origin at that area's top-left corner.
class QtPrintJob : public PrintJob {
  public:
    // Begins drawing on the printer, which starts the job and its first page; nullptr when the
    // printer cannot be opened for drawing.
    static std::unique_ptr<QtPrintJob> start(std::unique_ptr<QPrinter> printer);

    void setFont(std::u16string_view name, int32_t points) override;
    TextExtent measure(std::u16string_view text) const override;
    int32_t charHeight() const override;
    int32_t pageWidth() const override;
    int32_t pageHeight() const override;
    void drawText(int32_t x, int32_t y, std::u16string_view text) override;
    void newPage() override;
    void end() override;
    void abort() noexcept override;

  private:
    explicit QtPrintJob(std::unique_ptr<QPrinter> printer);

    std::unique_ptr<QPrinter> printer_;
    QPainter painter_;
};

} // namespace chisq
