/*
 * Same channel as the printer's own, without a progress reporter: open starts a job and builds the
 * layout, write decodes and places text line by line, and close or abandon ends or discards the
 * job once.
 */
#include "files/printer_channel.h"

#include "files/printer.h"

namespace chisq {

PrinterChannel::PrinterChannel(Printer& printer, const CodePage& codePage)
    : printer_(printer), codePage_(codePage) {}

void PrinterChannel::open() {
    printer_.beginDoc(u"");
    layout_.emplace(printer_.surface());
}

void PrinterChannel::write(std::string_view bytes) {
    if (!layout_) {
        return;
    }
    while (!bytes.empty()) {
        const size_t lineEnd = bytes.find('\n');
        piece_.clear();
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
    layout_.reset();
    // The layout is already gone, so a throw from endDoc still leaves a later close or abandon
    // doing nothing.
    printer_.endDoc();
}

void PrinterChannel::abandon() noexcept {
    if (!layout_) {
        return;
    }
    layout_.reset();
    printer_.abort();
}

} // namespace chisq
