/*
 * Decides where print jobs go. When pdfFile gave a path, the one printer offered is named "PDF"
 * and each job is written to that path. Otherwise Qt's printer list supplies the default printer
 * and the printer each job is sent to.
 */
#include "app/qt_printer_backend.h"

#include "app/qt_print_job.h"

#include <QPrinterInfo>

namespace chisq {

namespace {

const QString pdfPrinterName = QStringLiteral("PDF");

} // namespace

std::unique_ptr<QtPrinterBackend> QtPrinterBackend::pdfFile(const QString& path) {
    auto backend = std::make_unique<QtPrinterBackend>();
    backend->pdfPath_ = path;
    return backend;
}

std::optional<std::u16string> QtPrinterBackend::defaultPrinter() {
    if (pdfPath_) {
        return pdfPrinterName.toStdU16String();
    }
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    // A default that is no longer among the available printers counts as no default, so the caller
    // never starts a job on a stale name.
    if (info.isNull() || !QPrinterInfo::availablePrinterNames().contains(info.printerName())) {
        return std::nullopt;
    }
    return info.printerName().toStdU16String();
}

std::unique_ptr<PrintJob> QtPrinterBackend::startJob(const std::u16string& printer,
                                                     std::u16string_view documentName) {
    const QString docName = QString::fromUtf16(documentName.data(), documentName.size());
    if (pdfPath_) {
        return QtPrintJob::toPdfFile(*pdfPath_, docName);
    }
    const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdU16String(printer));
    // An unknown printer name starts no job: the caller gets nullptr.
    if (info.isNull()) {
        return nullptr;
    }
    return QtPrintJob::toQueue(info, docName);
}

} // namespace chisq
