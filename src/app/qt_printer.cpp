#include "app/qt_printer.h"

#include "app/background_call.h"
#include "table/progress.h"
#include "textio/file_writing.h"

#include <QFont>
#include <QGlyphRun>
#include <QPainterPath>
#include <unistd.h>

namespace chisq {

namespace {

// Device units per inch of every page, as a high-resolution printer has.
constexpr int resolution = 1200;

// Whether the PDF in output holds all that Qt wrote into it. Qt's writer ignores failed writes (a
// full disk cuts the document short) but counts every byte it meant to write, and places the
// cross-reference table by that count: when anything was lost, the offset after "startxref"
// no longer points at "xref", or the closing "%%EOF" is missing.
bool pdfIsWhole(QFile& output) {
    if (!output.flush() || output.size() < 32 || !output.seek(output.size() - 32)) {
        return false;
    }
    const QByteArray tail = output.read(32);
    const qsizetype startxref = tail.lastIndexOf("startxref");
    if (startxref < 0 || !tail.trimmed().endsWith("%%EOF")) {
        return false;
    }
    bool isNumber = false;
    const qint64 xref =
        tail.mid(startxref + 9).split('%').constFirst().trimmed().toLongLong(&isNumber);
    return isNumber && xref >= 0 && output.seek(xref) && output.read(4) == "xref";
}

// The queue's document is put together in a file that nobody else can open and that leaves nothing
// behind, however the program ends.
std::unique_ptr<QFile> openSpool() {
    int32_t code = 0;
    const int fd = openScratchFile(code);
    if (fd < 0) {
        return nullptr;
    }
    auto spool = std::make_unique<QFile>();
    if (!spool->open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
        close(fd);
        return nullptr;
    }
    return spool;
}

} // namespace

// Qt's own CUPS engine hands the document over when the painter ends and drops the answer, so a
// queue that takes no job looks like a success. The document is drawn into a spool instead and
// sent when it ends, where the answer is seen.
std::unique_ptr<QtPrintJob> QtPrintJob::toQueue(const QString& queue, const QueuePaper& paper,
                                                const QString& docName) {
    std::unique_ptr<QtPrintJob> job(new QtPrintJob);
    job->queue_ = queue;
    job->media_ = paper.media;
    std::unique_ptr<QFile> spool = openSpool();
    // The listing starts at the corner of what the printer can print there: no margin beyond its
    // own unprintable edge.
    if (!spool || !job->begin(std::move(spool), paper.layout, docName)) {
        return nullptr;
    }
    return job;
}

bool QtPrintJob::begin(std::unique_ptr<QFile> output, const QPageLayout& layout,
                       const QString& docName) {
    output_ = std::move(output);
    writer_ = std::make_unique<QPdfWriter>(output_.get());
    writer_->setResolution(resolution);
    writer_->setTitle(docName);
    docName_ = docName;
    if (!writer_->setPageLayout(layout) || !painter_.begin(writer_.get())) {
        return false;
    }
    pageWidth_ = writer_->width();
    pageHeight_ = writer_->height();
    return true;
}

void QtPrintJob::setFont(std::u16string_view name, int32_t points) {
    drawLine();
    QFont font(QString::fromUtf16(name.data(), name.size()));
    font.setPointSize(points);
    painter_.setFont(font);
    metrics_.emplace(painter_.fontMetrics());
    charGlyphs_.fill(std::nullopt);
}

std::unique_ptr<QTextLayout> QtPrintJob::shapeWhole(std::u16string_view text) const {
    auto layout = std::make_unique<QTextLayout>(QString::fromUtf16(text.data(), text.size()),
                                                painter_.font(), writer_.get());
    layout->beginLayout();
    layout->createLine();
    layout->endLayout();
    return layout;
}

const std::optional<QtPrintJob::CharGlyph>& QtPrintJob::charGlyph(char16_t c) const {
    std::optional<std::optional<CharGlyph>>& known = charGlyphs_[c];
    if (!known) {
        // Only a character that is one glyph of one font, and that moves the pen by its
        // natural width, can be put together with others.
        const std::unique_ptr<QTextLayout> layout = shapeWhole(std::u16string_view(&c, 1));
        const QList<QGlyphRun> runs = layout->glyphRuns();
        known.emplace();
        if (runs.size() == 1 && runs[0].glyphIndexes().size() == 1) {
            const QTextLine line = layout->lineAt(0);
            *known = CharGlyph{runs[0].rawFont(), runs[0].glyphIndexes()[0],
                               runs[0].positions()[0] - QPointF(0, line.ascent()),
                               line.naturalTextWidth()};
        }
    }
    return *known;
}

bool QtPrintJob::compose(std::u16string_view text) const {
    textGlyphs_.clear();
    for (const char16_t c : text) {
        if (c >= composedChars || !charGlyph(c)) {
            return false;
        }
        textGlyphs_.push_back(&*charGlyph(c));
    }
    return true;
}

const QFontMetrics& QtPrintJob::fontMetrics() const {
    if (!metrics_) {
        metrics_.emplace(painter_.fontMetrics());
    }
    return *metrics_;
}

TextExtent QtPrintJob::measure(std::u16string_view text) const {
    if (compose(text)) {
        qreal width = 0;
        for (const CharGlyph* glyph : textGlyphs_) {
            width += glyph->advance;
        }
        return {qRound(width), fontMetrics().height()};
    }
    return {fontMetrics().horizontalAdvance(QString::fromUtf16(text.data(), text.size())),
            fontMetrics().height()};
}

int32_t QtPrintJob::charHeight() const {
    return fontMetrics().height();
}

// Blanks are drawn like every other character: they leave no ink, but a PDF reader takes the
// text, blanks included, from the glyphs drawn.
void QtPrintJob::drawText(int32_t x, int32_t y, std::u16string_view text) {
    if (y != lineY_) {
        drawLine();
        lineY_ = y;
    }
    const qreal baseline = y + fontMetrics().ascent();
    if (compose(text)) {
        QPointF pen(x, baseline);
        for (const CharGlyph* glyph : textGlyphs_) {
            LineRun& run = lineRun(glyph->font);
            run.indexes.append(glyph->index);
            run.positions.append(pen + glyph->offset);
            pen.rx() += glyph->advance;
        }
        return;
    }
    const std::unique_ptr<QTextLayout> layout = shapeWhole(text);
    // The same sums the painter forms for a layout drawn with its top-left corner at (x, y).
    const QPointF origin(x, baseline - layout->lineAt(0).ascent());
    for (const QGlyphRun& glyphs : layout->glyphRuns()) {
        LineRun& run = lineRun(glyphs.rawFont());
        run.indexes.append(glyphs.glyphIndexes());
        for (const QPointF& position : glyphs.positions()) {
            run.positions.append(origin + position);
        }
    }
}

QtPrintJob::LineRun& QtPrintJob::lineRun(const QRawFont& font) {
    if (line_.empty() || !(line_.back().font == font)) {
        line_.push_back({font, {}, {}});
    }
    return line_.back();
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
    if (!writer_->newPage()) {
        throw EPrinter(EPrinter::Reason::InvalidPrinter);
    }
}

void QtPrintJob::end(ProgressReporter* progress) {
    drawLine();
    if (!painter_.end() || !pdfIsWhole(*output_)) {
        throw EPrinter(EPrinter::Reason::InvalidPrinter);
    }
    runBesideGui(progress, [&](Cancellation& cancellation) {
        CupsQueues(cancellation).print(queue_, output_->handle(), media_, docName_);
    });
}

std::optional<std::u16string> QtPrintDevice::defaultPrinter(ProgressReporter* progress) {
    std::optional<QString> queue;
    runBesideGui(progress, [&](Cancellation& cancellation) {
        queue = CupsQueues(cancellation).defaultQueue();
    });
    if (!queue) {
        return std::nullopt;
    }
    return queue->toStdU16String();
}

bool QtPrintDevice::startJob(const std::u16string& printer, std::u16string_view documentName,
                             ProgressReporter* progress) {
    const QString queue = QString::fromStdU16String(printer);
    QueuePaper paper;
    runBesideGui(progress, [&](Cancellation& cancellation) {
        paper = CupsQueues(cancellation).paper(queue);
    });
    job_ = QtPrintJob::toQueue(queue, paper,
                               QString::fromUtf16(documentName.data(), documentName.size()));
    return job_ != nullptr;
}

// The job is gone once it has ended, whether or not the printer took it: with it go its painter
// and its spool.
void QtPrintDevice::endJob(ProgressReporter* progress) {
    const std::unique_ptr<QtPrintJob> job = std::move(job_);
    job->end(progress);
}

// A discarded job is never sent: its painter ends with it, and its spool goes.
void QtPrintDevice::abortJob() noexcept {
    job_.reset();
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
