#pragma once

#include "files/printer.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRawFont>
#include <QString>
#include <QTemporaryFile>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace chisq {

// A print job drawn with QPainter into a PDF document. Device units are the printer's
// resolution; the page is the paper less the printer's unprintable edge (its minimum margins),
// with its origin at the printable area's top-left corner.
class QtPrintJob {
  public:
    // A job whose document is the PDF file at path. nullptr when the file cannot be written.
    static std::unique_ptr<QtPrintJob> toPdfFile(const QString& path, const QString& docName);
    // A job for a CUPS queue, on the queue's paper, sent to the queue when it ends; nothing
    // reaches the queue before. nullptr when the queue or a spool file cannot be opened.
    static std::unique_ptr<QtPrintJob> toQueue(const QPrinterInfo& queue, const QString& docName);

    void setFont(std::u16string_view name, int32_t points);
    TextExtent measure(std::u16string_view text) const;
    int32_t charHeight() const;
    int32_t pageWidth() const;
    int32_t pageHeight() const;
    void drawText(int32_t x, int32_t y, std::u16string_view text);
    // Throws EPrinter (InvalidPrinter) when the printer cannot begin the page.
    void newPage();
    // Throws EPrinter (InvalidPrinter) when the document was not completed or the queue took no
    // job.
    void end();
    void abort() noexcept;

  private:
    // A text as the current font shapes it: its width, and its glyphs placed below a top-left
    // corner at (0, 0), their baseline `ascent` below it.
    struct ShapedText {
        int32_t width;
        qreal ascent;
        QList<QGlyphRun> glyphs;
    };
    // Shaping costs far more than drawing, and a listing repeats the same few fields.
    static constexpr size_t maxShapedTexts = 4096;

    // Glyphs of one font placed on the line in progress, in page coordinates.
    struct LineRun {
        QRawFont font;
        QList<quint32> indexes;
        QList<QPointF> positions;
    };

    QtPrintJob() = default;
    bool begin(const QPageLayout& layout, const QString& docName);
    const ShapedText& shape(std::u16string_view text) const;
    const QFontMetrics& fontMetrics() const;
    // Each call into the PDF engine costs as much as the glyphs it writes, so the texts of a line
    // are collected, at exactly their own positions, and drawn as one run per font.
    void addToLine(QPointF origin, const QGlyphRun& run);
    void drawLine();

    std::optional<QString> queue_;
    std::unique_ptr<QTemporaryFile> spool_; // the document on its way to the queue
    QPrinter printer_{QPrinter::HighResolution};
    QPainter painter_;
    mutable std::optional<QFontMetrics> metrics_; // of the current font
    // Texts shaped in the current font, found by their own UTF-16 units: a listing looks up every
    // field twice (measured, then drawn), and a QString key per look-up costs an allocation.
    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::u16string_view text) const {
            return std::hash<std::u16string_view>{}(text);
        }
    };
    using ShapedTexts = std::unordered_map<std::u16string, ShapedText, TextHash, std::equal_to<>>;
    mutable ShapedTexts shaped_;
    mutable const ShapedTexts::value_type* lastShaped_ = nullptr; // the text looked up last
    std::vector<LineRun> line_; // drawn when the line or the page changes
    int32_t lineY_ = 0;
};

// The system's printers as Qt sees them (CUPS on Linux), or, for tests, a PDF file that stands
// for the default printer. Each job is drawn with QPainter into a PDF document, which a queue
// gets when the job ends.
class QtPrintDevice : public PrintDevice {
  public:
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
