#include "files/printer.h"

#include "files/printer_errors.h"

#include <stdexcept>

namespace chisq {

Printer::Printer(std::unique_ptr<PrinterBackend> backend) : backend_(std::move(backend)) {}

Printer::~Printer() {
    if (!job_) {
        return;
    }
    try {
        job_->end();
    } catch (...) {
        // Nobody is left to tell at the end of the run; the job goes as far as it got.
    }
}

const std::u16string& Printer::findDefaultPrinter() {
    if (!printerName_) {
        printerName_ = backend_->defaultPrinter();
        if (!printerName_) {
            throw EPrinter(EPrinter::Reason::NoDefaultPrinter);
        }
    }
    return *printerName_;
}

void Printer::beginDoc(std::u16string_view documentName) {
    if (job_) {
        throw EPrinter(EPrinter::Reason::AlreadyPrinting);
    }
    job_ = backend_->startJob(findDefaultPrinter(), documentName);
    if (!job_) {
        throw EPrinter(EPrinter::Reason::InvalidPrinter);
    }
}

PrintSurface& Printer::surface() {
    if (!job_) {
        throw std::logic_error("the printer's surface is used with no job open");
    }
    return *job_;
}

void Printer::endDoc() {
    const std::unique_ptr<PrintJob> job = std::move(job_);
    if (job) {
        job->end();
    }
}

void Printer::abort() noexcept {
    const std::unique_ptr<PrintJob> job = std::move(job_);
    if (job) {
        job->abort();
    }
}

} // namespace chisq
