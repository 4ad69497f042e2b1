#include "app/qt_printer.h"

#include "app/cups_queue.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QPainterPath>
#include <QString>
#include <QTextLayout>

namespace chisq {

namespace {

// The listing starts at the corner of what the printer can print: no margin beyond its own
// unprintable edge.
QPageLayout withMinimumMargins(QPageLayout layout) {
    layout.setMargins(layout.minimumMargins());
    return layout;
}

// The glyphs of a laid-out text that leave a mark. A listing is more than half blanks (its
// fields are right-aligned in spaces), and every glyph costs its own text operator in the PDF;
// the marks keep their positions, so the page looks the same without the blanks.
QList<QGlyphRun> inkedGlyphs(const QTextLayout& layout) {
    QList<QGlyphRun> runs;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QRawFont font = run.rawFont();
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        QList<quint32> inkedIndexes;
        QList<QPointF> inkedPositions;
        for (qsizetype i = 0; i < indexes.size(); ++i) {
            // A glyph drawn from a bitmap has no outline but does have an extent.
            if (!font.pathForGlyph(indexes[i]).isEmpty() ||
                !font.boundingRect(indexes[i]).isEmpty()) {
                inkedIndexes.append(indexes[i]);
                inkedPositions.append(positions[i]);
            }
        }
        if (!inkedIndexes.isEmpty()) {
            QGlyphRun inked = run;
            inked.setGlyphIndexes(inkedIndexes);
            inked.setPositions(inkedPositions);
            runs.append(inked);
        }
    }
    return runs;
}

// Whether the PDF at path holds all that Qt wrote into it. Qt's writer ignores failed writes (a
// full disk cuts the document short) but counts every byte it meant to write, and places the
// cross-reference table by that count: when anything was lost, the offset after "startxref"
// no longer points at "xref", or the closing "%%EOF" is missing.
bool pdfIsWhole(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 32 || !file.seek(file.size() - 32)) {
        return false;
    }
    const QByteArray tail = file.read(32);
    const qsizetype startxref = tail.lastIndexOf("startxref");
    if (startxref < 0 || !tail.trimmed().endsWith("%%EOF")) {
        return false;
    }
    bool isNumber = false;
    const qint64 xref =
        tail.mid(startxref + 9).split('%').constFirst().trimmed().toLongLong(&isNumber);
    return isNumber && xref >= 0 && file.seek(xref) && file.read(4) == "xref";
}

} // namespace

std::unique_ptr<QtPrintJob> QtPrintJob::toPdfFile(const QString& path, const QString& docName) {
    std::unique_ptr<QtPrintJob> job(new QtPrintJob);
    job->printer_.setOutputFormat(QPrinter::PdfFormat);
    job->printer_.setOutputFileName(path);
    if (!job->begin(withMinimumMargins(job->printer_.pageLayout()), docName)) {
        return nullptr;
    }
    return job;
}

// Qt's own CUPS engine hands the document over when the painter ends and drops the answer, so a
// queue that takes no job looks like a success. The document is drawn into a spool file instead
// and sent here, where the answer is seen.
std::unique_ptr<QtPrintJob> QtPrintJob::toQueue(const QPrinterInfo& queue, const QString& docName) {
    const QPrinter queuePrinter(queue, QPrinter::HighResolution);
    if (!queuePrinter.isValid()) {
        return nullptr;
    }
    std::unique_ptr<QtPrintJob> job(new QtPrintJob);
    job->queue_ = queue.printerName();
    job->spool_ = std::make_unique<QTemporaryFile>(QDir::temp().filePath("chisq-XXXXXX.pdf"));
    if (!job->spool_->open()) {
        return nullptr;
    }
    job->printer_.setOutputFormat(QPrinter::PdfFormat);
    job->printer_.setOutputFileName(job->spool_->fileName());
    if (!job->begin(withMinimumMargins(queuePrinter.pageLayout()), docName)) {
        return nullptr;
    }
    return job;
}

bool QtPrintJob::begin(const QPageLayout& layout, const QString& docName) {
    printer_.setDocName(docName);
    return printer_.setPageLayout(layout) && painter_.begin(&printer_);
}

void QtPrintJob::setFont(std::u16string_view name, int32_t points) {
    drawLine();
    QFont font(QString::fromUtf16(name.data(), name.size()));
    font.setPointSize(points);
    painter_.setFont(font);
    metrics_.emplace(painter_.fontMetrics());
    lastShaped_ = nullptr;
    shaped_.clear();
}

const QtPrintJob::ShapedText& QtPrintJob::shape(std::u16string_view text) const {
    if (lastShaped_ != nullptr && lastShaped_->first == text) {
        return lastShaped_->second;
    }
    if (const auto found = shaped_.find(text); found != shaped_.end()) {
        lastShaped_ = &*found;
        return found->second;
    }
    if (shaped_.size() >= maxShapedTexts) {
        lastShaped_ = nullptr;
        shaped_.clear();
    }
    const QString string = QString::fromUtf16(text.data(), text.size());
    // The layout only reads the printer's resolution.
    QTextLayout layout(string, painter_.font(), const_cast<QPrinter*>(&printer_));
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    ShapedText shaped{fontMetrics().horizontalAdvance(string), line.ascent(), inkedGlyphs(layout)};
    lastShaped_ = &*shaped_.emplace(std::u16string(text), std::move(shaped)).first;
    return lastShaped_->second;
}

const QFontMetrics& QtPrintJob::fontMetrics() const {
    if (!metrics_) {
        metrics_.emplace(painter_.fontMetrics());
    }
    return *metrics_;
}

TextExtent QtPrintJob::measure(std::u16string_view text) const {
    return {shape(text).width, fontMetrics().height()};
}

int32_t QtPrintJob::charHeight() const {
    return fontMetrics().height();
}

int32_t QtPrintJob::pageWidth() const {
    return printer_.width();
}

int32_t QtPrintJob::pageHeight() const {
    return printer_.height();
}

void QtPrintJob::drawText(int32_t x, int32_t y, std::u16string_view text) {
    if (y != lineY_) {
        drawLine();
        lineY_ = y;
    }
    const ShapedText& shaped = shape(text);
    const QPointF origin(x, y + fontMetrics().ascent() - shaped.ascent);
    for (const QGlyphRun& run : shaped.glyphs) {
        addToLine(origin, run);
    }
}

void QtPrintJob::addToLine(QPointF origin, const QGlyphRun& run) {
    const QRawFont font = run.rawFont();
    if (line_.empty() || !(line_.back().font == font)) {
        line_.push_back({font, {}, {}});
    }
    LineRun& target = line_.back();
    target.indexes.append(run.glyphIndexes());
    for (const QPointF& position : run.positions()) {
        // The same sum the painter forms for a run drawn at origin.
        target.positions.append(origin + position);
    }
}

void QtPrintJob::drawLine() {
    for (LineRun& part : line_) {
        QGlyphRun run;
        run.setRawFont(part.font);
        run.setGlyphIndexes(part.indexes);
        run.setPositions(part.positions);
        painter_.drawGlyphRun(QPointF(0, 0), run);
    }
    line_.clear();
}

void QtPrintJob::newPage() {
    drawLine();
    if (!printer_.newPage()) {
        throw EPrinter(EPrinter::Reason::InvalidPrinter);
    }
}

void QtPrintJob::end() {
    drawLine();
    const bool ended = painter_.end();
    const QPrinter::PrinterState state = printer_.printerState();
    if (!ended || state == QPrinter::Error || state == QPrinter::Aborted ||
        !pdfIsWhole(printer_.outputFileName())) {
        throw EPrinter(EPrinter::Reason::InvalidPrinter);
    }
    if (queue_) {
        sendPdfToCupsQueue(*queue_, spool_->fileName(), printer_.pageLayout().pageSize().key(),
                           printer_.docName());
    }
}

void QtPrintJob::abort() noexcept {
    // A document for a queue is simply never sent. A PDF file cannot be withdrawn once begun;
    // ending it is the only way to free the printer, and it then holds what was placed so far.
    queue_.reset();
    if (painter_.isActive()) {
        try {
            drawLine();
        } catch (...) {
            line_.clear(); // out of memory while discarding: the line in progress is lost with it
        }
    }
    printer_.abort();
    if (painter_.isActive()) {
        painter_.end();
    }
}

namespace {

const QString pdfPrinterName = QStringLiteral("PDF");

} // namespace

std::unique_ptr<QtPrintDevice> QtPrintDevice::pdfFile(const QString& path) {
    auto device = std::make_unique<QtPrintDevice>();
    device->pdfPath_ = path;
    return device;
}

std::optional<std::u16string> QtPrintDevice::defaultPrinter() {
    if (pdfPath_) {
        return pdfPrinterName.toStdU16String();
    }
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull() || !QPrinterInfo::availablePrinterNames().contains(info.printerName())) {
        return std::nullopt;
    }
    return info.printerName().toStdU16String();
}

bool QtPrintDevice::startJob(const std::u16string& printer, std::u16string_view documentName) {
    const QString docName = QString::fromUtf16(documentName.data(), documentName.size());
    if (pdfPath_) {
        job_ = QtPrintJob::toPdfFile(*pdfPath_, docName);
    } else {
        const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdU16String(printer));
        job_ = info.isNull() ? nullptr : QtPrintJob::toQueue(info, docName);
    }
    return job_ != nullptr;
}

// The job is gone once it has ended, whether or not the printer took it: with it go its painter
// and its spool file.
void QtPrintDevice::endJob() {
    const std::unique_ptr<QtPrintJob> job = std::move(job_);
    job->end();
}

void QtPrintDevice::abortJob() noexcept {
    const std::unique_ptr<QtPrintJob> job = std::move(job_);
    job->abort();
}

void QtPrintDevice::setFont(std::u16string_view name, int32_t points) {
    job_->setFont(name, points);
}

TextExtent QtPrintDevice::measure(std::u16string_view text) const {
    return job_->measure(text);
}

int32_t QtPrintDevice::charHeight() const {
    return job_->charHeight();
}

int32_t QtPrintDevice::pageWidth() const {
    return job_->pageWidth();
}

int32_t QtPrintDevice::pageHeight() const {
    return job_->pageHeight();
}

void QtPrintDevice::drawText(int32_t x, int32_t y, std::u16string_view text) {
    job_->drawText(x, y, text);
}

void QtPrintDevice::newPage() {
    job_->newPage();
}

} // namespace chisq
