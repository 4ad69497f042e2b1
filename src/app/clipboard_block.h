#pragma once

#include "files/spreadsheet_text.h"

#include <QString>

namespace chisq {

// The block a spreadsheet put on the clipboard, taken for a paste. Qt lets only the GUI thread
// read the clipboard, so there it takes only what costs least: the UTF-8 bytes a spreadsheet
// offers, as they came, or else the text itself, which costs nothing when this program put it
// there. Decoding the bytes and reading the block, seconds for millions of fields, run beside the
// GUI thread under progress: the dialog shows and answers, and a cancel raises ECancelled.
class ClipboardBlock {
  public:
    explicit ClipboardBlock(ProgressReporter& progress);
    ClipboardBlock(const ClipboardBlock&) = delete;
    ClipboardBlock& operator=(const ClipboardBlock&) = delete;

    const TextBlock& block() const { return block_; }

  private:
    QString text_; // what the block's fields view
    TextBlock block_;
};

} // namespace chisq
