/*
 * Drives the program's one printer and the text channel that feeds it. A TextFile bound to
 * PrinterChannel calls open, which has Printer start a job on the device and builds a PrintLayout
 * over the device's page. Each write is decoded, and the layout places it, cutting lines at the
 * page width and starting new pages. close ends the job through endDoc and abandon discards it;
 * both first drop the layout, so a second call does nothing.
 */
#include "files/printer.h"

#include "textio/utf.h"

#include <stdexcept>
#include <string>

namespace chisq {

namespace {

// The final return is reached only for a value that is none of the three reasons.
std::u16string printerMessage(EPrinter::Reason reason) {
    switch (reason) {
    case EPrinter::Reason::NoDefaultPrinter:
        return u"デフォルト プリンタが存在しません";
    case EPrinter::Reason::InvalidPrinter:
        return u"選択したプリンタは有効ではありません";
    case EPrinter::Reason::AlreadyPrinting:
        return u"現在印刷中です";
    }
    return {};
}

// Where the last character before end starts; a surrogate pair is one character.
size_t previousCharStart(std::u16string_view text, size_t end) {
    // end must be above zero. For example, with a surrogate pair at units 1 and 2 and end 3, start
    // is first 2, a low surrogate, so it steps back to 1.
    size_t start = end - 1;
    if (start > 0 && isLowSurrogate(text[start])) {
        --start;
    }
    return start;
}

size_t firstCharLength(std::u16string_view text) {
    return text.size() > 1 && isLowSurrogate(text[1]) ? 2 : 1;
}

} // namespace

EPrinter::EPrinter(Reason reason) : Exception(printerMessage(reason)), reason_(reason) {}

Printer::Printer(std::unique_ptr<PrintDevice> device) : device_(std::move(device)) {}

// The job is ended with no reporter, so nothing can stop the hand-over at the end of the run.
Printer::~Printer() {
    if (!printing_) {
        return;
    }
    try {
        device_->endJob(nullptr);
    } catch (...) {
        // Nobody is left to tell at the end of the run; the job goes as far as it got.
    }
}

const std::u16string& Printer::findDefaultPrinter(ProgressReporter* progress) {
    // A missing default printer is not kept: printerName_ goes back to nullopt before the throw,
    // so the next job asks the system again.
    if (!printerName_) {
        printerName_ = device_->defaultPrinter(progress);
        if (!printerName_) {
            throw EPrinter(EPrinter::Reason::NoDefaultPrinter);
        }
    }
    return *printerName_;
}

void Printer::beginDoc(std::u16string_view documentName, ProgressReporter* progress) {
    if (printing_) {
        throw EPrinter(EPrinter::Reason::AlreadyPrinting);
    }
    // printing_ is set only once startJob has succeeded, so any throw here leaves the printer
    // free.
    if (!device_->startJob(findDefaultPrinter(progress), documentName, progress)) {
        throw EPrinter(EPrinter::Reason::InvalidPrinter);
    }
    printing_ = true;
}

PrintDevice& Printer::surface() {
    if (!printing_) {
        throw std::logic_error("the printer's surface is used with no job open");
    }
    return *device_;
}

void Printer::endDoc(ProgressReporter* progress) {
    if (printing_) {
        // Cleared before endJob, so the printer is free even when the hand-over throws.
        printing_ = false;
        device_->endJob(progress);
    }
}

void Printer::abort() noexcept {
    if (printing_) {
        printing_ = false;
        device_->abortJob();
    }
}

PrintLayout::PrintLayout(PrintDevice& surface) : surface_(surface) {}

size_t PrintLayout::fittingLength(std::u16string_view piece, TextExtent& extent) const {
    // For example, with page width 1000 and x_ 900 there are 100 units of room; a piece measuring
    // 250 is cut back one character at a time until its width is at most 100, or until it is
    // empty.
    const int64_t room = int64_t{surface_.pageWidth()} - x_;
    size_t length = piece.size();
    extent = surface_.measure(piece);
    while (length > 0 && extent.width > room) {
        length = previousCharStart(piece, length);
        extent = surface_.measure(piece.substr(0, length));
    }
    if (length == 0 && x_ == 0) {
        // Not even one character fits on an empty line: it is drawn all the same (and clipped),
        // since cutting it again on every new line would never end.
        length = firstCharLength(piece);
        extent = surface_.measure(piece.substr(0, length));
    }
    return length;
}

void PrintLayout::place(std::u16string_view piece) {
    while (!piece.empty()) {
        TextExtent extent;
        const size_t length = fittingLength(piece, extent);
        // The height only grows: a piece 20 high makes it 22, and a later 21-high piece on the
        // same line leaves 22.
        if (h_ < extent.height) {
            h_ = extent.height + 2;
        }
        if (length > 0) {
            surface_.drawText(x_, y_, piece.substr(0, length));
        }
        piece.remove_prefix(length);
        if (piece.empty()) {
            x_ += extent.width;
        } else {
            newLine();
        }
    }
}

void PrintLayout::newLine() {
    x_ = 0;
    y_ += h_ == 0 ? surface_.charHeight() : h_;
    // For example, with page height 3000 and a line height of 50, a new page begins once y_ passes
    // 2900.
    if (int64_t{y_} > int64_t{surface_.pageHeight()} - 2 * int64_t{h_}) {
        surface_.newPage();
        y_ = 0;
    }
    h_ = 0;
}

PrinterChannel::PrinterChannel(Printer& printer, const CodePage& codePage,
                               ProgressReporter* progress)
    : printer_(printer), codePage_(codePage), progress_(progress) {}

void PrinterChannel::open() {
    // The job must start first, since surface throws while no job is open.
    printer_.beginDoc(u"", progress_);
    layout_.emplace(printer_.surface());
}

void PrinterChannel::write(std::string_view bytes) {
    if (!layout_) {
        return;
    }
    while (!bytes.empty()) {
        const size_t lineEnd = bytes.find('\n');
        piece_.clear();
        // When there is no LF, substr takes the rest of the bytes, and that last piece stays on
        // the current line for the next write.
        codePage_.decode(bytes.substr(0, lineEnd), piece_);
        layout_->place(piece_);
        if (lineEnd == std::string_view::npos) {
            return;
        }
        layout_->newLine();
        bytes.remove_prefix(lineEnd + 1);
    }
}

void PrinterChannel::close() {
    if (!layout_) {
        return;
    }
    // The layout goes before endDoc, so the channel counts as closed even when endDoc throws.
    layout_.reset();
    printer_.endDoc(progress_);
}

void PrinterChannel::abandon() noexcept {
    if (!layout_) {
        return;
    }
    layout_.reset();
    printer_.abort();
}

} // namespace chisq
