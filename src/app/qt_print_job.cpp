/*
 * Adapts the PrintJob interface to a QPainter drawing on a QPrinter that the job owns. start makes
 * the job and begins the painter, giving nullptr when that fails; the other calls forward to the
 * painter's font and metrics or to the printer, and end or abort finishes the painting.
 */
#include "app/qt_print_job.h"

#include <QFont>
#include <QFontMetrics>
#include <QString>

namespace chisq {

QtPrintJob::QtPrintJob(std::unique_ptr<QPrinter> printer) : printer_(std::move(printer)) {}

std::unique_ptr<QtPrintJob> QtPrintJob::start(std::unique_ptr<QPrinter> printer) {
    std::unique_ptr<QtPrintJob> job(new QtPrintJob(std::move(printer)));
    if (!job->painter_.begin(job->printer_.get())) {
        return nullptr;
    }
    return job;
}

void QtPrintJob::setFont(std::u16string_view name, int32_t points) {
    QFont font(QString::fromUtf16(name.data(), name.size()));
    font.setPointSize(points);
    painter_.setFont(font);
}

TextExtent QtPrintJob::measure(std::u16string_view text) const {
    const QFontMetrics metrics = painter_.fontMetrics();
    return {metrics.horizontalAdvance(QString::fromUtf16(text.data(), text.size())),
            metrics.height()};
}

int32_t QtPrintJob::charHeight() const {
    return painter_.fontMetrics().height();
}

int32_t QtPrintJob::pageWidth() const {
    return printer_->width();
}

int32_t QtPrintJob::pageHeight() const {
    return printer_->height();
}

void QtPrintJob::drawText(int32_t x, int32_t y, std::u16string_view text) {
    // Callers give the top of the text, but QPainter places text by its baseline, so the font's
    // ascent is added.
    painter_.drawText(x, y + painter_.fontMetrics().ascent(),
                      QString::fromUtf16(text.data(), text.size()));
}

void QtPrintJob::newPage() {
    printer_->newPage();
}

void QtPrintJob::end() {
    painter_.end();
}

void QtPrintJob::abort() noexcept {
    // Where the print engine cannot withdraw a started document, ending it is the only way to
    // free the printer; it then holds what was placed so far.
    printer_->abort();
    // Ending only an active painter lets abort follow a completed end without ending it twice.
    if (painter_.isActive()) {
        painter_.end();
    }
}

} // namespace chisq
