#pragma once

#include "app/cups_queue.h"
#include "files/printer.h"

#include <QFile>
#include <QFontMetrics>
#include <QPainter>
#include <QPdfWriter>
#include <QRawFont>
#include <QString>
#include <QTextLayout>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace chisq {

// A print job for a CUPS queue, drawn with QPainter into a PDF document. Device units are the
// printer's resolution; the page is the paper less the printer's unprintable edge (its minimum
// margins), with its origin at the printable area's top-left corner.
class QtPrintJob {
  public:
    // A job for the queue on the given paper, sent to the queue when it ends; nothing reaches the
    // queue before. The document is spooled into a file with no name, so nothing is left behind
    // however the program ends; a job destroyed before it ends is never sent. nullptr when no
    // spool can be made.
    static std::unique_ptr<QtPrintJob> toQueue(const QString& queue, const QueuePaper& paper,
                                               const QString& docName);

    void setFont(std::u16string_view name, int32_t points);
    TextExtent measure(std::u16string_view text) const;
    int32_t charHeight() const;
    int32_t pageWidth() const { return pageWidth_; }
    int32_t pageHeight() const { return pageHeight_; }
    void drawText(int32_t x, int32_t y, std::u16string_view text);
    // Throws EPrinter (InvalidPrinter) when the printer cannot begin the page.
    void newPage();
    // Throws EPrinter (InvalidPrinter) when the document was not completed or the queue took no
    // job, ECancelled when the user cancelled while it was handed over.
    void end(ProgressReporter* progress);

  private:
    // A character shaped alone in the current font: its glyph, placed from the pen on the
    // baseline, and how far it moves the pen. A text of such characters is put together from
    // them, at the positions its own shaping gives (the characters of a listing neither kern nor
    // join), since shaping each of a million different fields would cost far more than drawing.
    struct CharGlyph {
        QRawFont font;
        quint32 index = 0;
        QPointF offset;
        qreal advance = 0;
    };
    // The characters put together so: ASCII, which holds every field of a listing.
    static constexpr char16_t composedChars = 0x80;

    // Glyphs of one font placed on the line in progress, in page coordinates.
    struct LineRun {
        QRawFont font;
        QList<quint32> indexes;
        QList<QPointF> positions;
    };

    QtPrintJob() = default;
    bool begin(std::unique_ptr<QFile> output, const QPageLayout& layout, const QString& docName);
    // Puts the glyph of each character of text into textGlyphs_; false when text must be shaped
    // whole.
    bool compose(std::u16string_view text) const;
    const std::optional<CharGlyph>& charGlyph(char16_t c) const;
    // The text laid out as one line in the current font.
    std::unique_ptr<QTextLayout> shapeWhole(std::u16string_view text) const;
    const QFontMetrics& fontMetrics() const;
    // Each call into the PDF engine costs as much as the glyphs it writes, so the texts of a line
    // are collected, at exactly their own positions, and drawn as one run per font.
    LineRun& lineRun(const QRawFont& font);
    void drawLine();

    QString queue_;
    QString media_; // the queue's paper
    QString docName_;
    std::unique_ptr<QFile> output_; // the spool of the document
    std::unique_ptr<QPdfWriter> writer_;
    QPainter painter_;
    mutable std::optional<QFontMetrics> metrics_; // of the current font
    // The composed characters in the current font, each shaped the first time it is used.
    mutable std::array<std::optional<std::optional<CharGlyph>>, composedChars> charGlyphs_;
    mutable std::vector<const CharGlyph*> textGlyphs_; // of the text composed last
    std::vector<LineRun> line_;                        // drawn when the line or the page changes
    int32_t lineY_ = 0;
    // The page in device units, asked for at every piece placed; the writer works it out afresh
    // from the page layout each time.
    int32_t pageWidth_ = 0;
    int32_t pageHeight_ = 0;
};

// The CUPS default destination. Each job is drawn with QPainter into a PDF document, which the
// queue gets when the job ends.
class QtPrintDevice : public PrintDevice {
  public:
    // The scheduler is asked on a thread of its own while progress hears how long it takes.
    std::optional<std::u16string> defaultPrinter(ProgressReporter* progress) override;
    bool startJob(const std::u16string& printer, std::u16string_view documentName,
                  ProgressReporter* progress) override;
    // Throws EPrinter (InvalidPrinter) when the document was not completed or the queue took no
    // job, ECancelled when the user cancelled while it was handed over.
    void endJob(ProgressReporter* progress) override;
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
    std::unique_ptr<QtPrintJob> job_; // the open job
};

} // namespace chisq
