#pragma once

#include "textio/code_page.h"
#include "textio/errors.h"
#include "textio/text_device.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace chisq {

class ProgressReporter;

// The printer refused to start a job.
class EPrinter : public Exception {
  public:
    enum class Reason {
        NoDefaultPrinter, // "デフォルト プリンタが存在しません"
        InvalidPrinter,   // "選択したプリンタは有効ではありません"
        AlreadyPrinting,  // "現在印刷中です"
    };

    explicit EPrinter(Reason reason);

    Reason reason() const noexcept { return reason_; }

  private:
    Reason reason_;
};

struct TextExtent {
    int32_t width = 0;
    int32_t height = 0;
};

// The system's printing service as the printer drives it: the default printer, and one job at a
// time drawn page by page. A page is in device units of the printer, origin at the top-left
// corner of the printable area, which is the whole page the printer may use. The calls that wait
// for the system hear of the command's progress reporter (nullptr for none), which may stop them
// with ECancelled.
class PrintDevice {
  public:
    virtual ~PrintDevice() = default;

    // The system's default printer; nullopt when there is none or it is not among the printers
    // the system lists. A system that cannot be asked throws EPrinter (InvalidPrinter).
    virtual std::optional<std::u16string> defaultPrinter(ProgressReporter* progress) = 0;

    // Starts a job with its first page on the named printer; false when the printer cannot be
    // opened for drawing.
    virtual bool startJob(const std::u16string& printer, std::u16string_view documentName,
                          ProgressReporter* progress) = 0;
    // Ends the current page and hands the document to the printer.
    virtual void endJob(ProgressReporter* progress) = 0;
    // Discards the job. Runs while an exception is on its way out, so it must not throw.
    virtual void abortJob() noexcept = 0;

    // The open job's current page.
    virtual void setFont(std::u16string_view name, int32_t points) = 0;
    virtual TextExtent measure(std::u16string_view text) const = 0; // in the current font
    virtual int32_t charHeight() const = 0; // the current font's full character cell height
    virtual int32_t pageWidth() const = 0;
    virtual int32_t pageHeight() const = 0;

    virtual void drawText(int32_t x, int32_t y, std::u16string_view text) = 0; // (x, y): top-left
    virtual void newPage() = 0;
};

// The program's one printer. The first job that finds a default printer keeps it for the rest of
// the run; one job runs at a time.
class Printer {
  public:
    explicit Printer(std::unique_ptr<PrintDevice> device);
    ~Printer(); // a job still open is ended, so what it placed prints
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;

    // Starts a job with its first page. Throws EPrinter when a job is already open, when there is
    // no default printer, when the system cannot be asked for it or when it cannot be opened for
    // drawing.
    // The progress reporter hears how long the system takes and may stop it with ECancelled.
    void beginDoc(std::u16string_view documentName, ProgressReporter* progress = nullptr);

    bool printing() const { return printing_; }

    // The open job's current page; only while printing.
    PrintDevice& surface();

    // Ends the job; the document goes to the printer. The printer is free again even when this
    // throws (ECancelled included, when the reporter stopped the hand-over).
    void endDoc(ProgressReporter* progress = nullptr);

    // Discards the open job, if any.
    void abort() noexcept;

  private:
    const std::u16string& findDefaultPrinter(ProgressReporter* progress);

    std::unique_ptr<PrintDevice> device_;
    std::optional<std::u16string> printerName_;
    bool printing_ = false;
};

// Places text on a job's pages line under line, as the printer channel receives it: a piece too
// wide for the rest of the line is cut one character at a time and continues on the next line;
// a line with text is its text height + 2 high, an empty line the font's character height; a
// new page begins when a line end leaves the position below the page height less twice the line
// height.
class PrintLayout {
  public:
    explicit PrintLayout(PrintDevice& surface);

    void place(std::u16string_view piece);
    void newLine();

    int32_t x() const { return x_; }
    int32_t y() const { return y_; }
    int32_t lineHeight() const { return h_; }

  private:
    // How many UTF-16 units of piece's start fit into the rest of the line, and their extent.
    size_t fittingLength(std::u16string_view piece, TextExtent& extent) const;

    PrintDevice& surface_;
    int32_t x_ = 0;
    int32_t y_ = 0;
    int32_t h_ = 0; // height of the line in progress; 0 while nothing is drawn on it
};

// The printer text channel: a TextFile bound to it (with LF line ends) starts a job on open and
// ends it on close. Every write is text that has reached the printer; it is decoded from the code
// page, cut at each LF into pieces that are placed on the page, and each LF starts a new line.
class PrinterChannel : public TextDevice {
  public:
    // The progress reporter, if any, hears how long the system takes to start and take the job.
    PrinterChannel(Printer& printer, const CodePage& codePage,
                   ProgressReporter* progress = nullptr);

    void open() override;
    void write(std::string_view bytes) override;
    void close() override;

    // Discards the job that open started, if it is still open; a later close does nothing.
    void abandon() noexcept;

  private:
    Printer& printer_;
    const CodePage& codePage_;
    ProgressReporter* progress_;
    std::optional<PrintLayout> layout_; // while a job is open
    std::u16string piece_;
};

} // namespace chisq
