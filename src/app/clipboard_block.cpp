#include "app/clipboard_block.h"

#include "app/background_call.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace chisq {

namespace {

// The name under which spreadsheets offer their text as UTF-8 (LibreOffice under X), and the
// first one QClipboard::text() asks for.
const QString utf8Text = QStringLiteral("text/plain;charset=utf-8");

// Remembers a cancel the dialog heard. The work beside the GUI thread may end just as the user
// cancels; nothing has changed yet, so that still ends the paste.
class HeardCancel : public ProgressReporter {
  public:
    explicit HeardCancel(ProgressReporter& dialog) : dialog_(dialog) {}

    void progressed(int64_t done, int64_t total) override {
        try {
            dialog_.progressed(done, total);
        } catch (const ECancelled&) {
            heard = true;
            throw;
        }
    }

    void ended() noexcept override { dialog_.ended(); }

    bool heard = false;

  private:
    ProgressReporter& dialog_;
};

std::u16string_view viewOf(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.constData()), size_t(text.size())};
}

} // namespace

// The text is the one QClipboard::text() gives: the UTF-8 bytes decoded when they are offered
// under that name, else whatever the clipboard makes of its plain text.
ClipboardBlock::ClipboardBlock(ProgressReporter& progress) {
    QByteArray utf8;
    if (const QMimeData* offered = QGuiApplication::clipboard()->mimeData()) {
        utf8 = offered->data(utf8Text);
        if (utf8.isNull()) {
            text_ = offered->text();
        }
    }
    HeardCancel dialog(progress);
    runBesideGui(&dialog, [&](Cancellation& cancellation) {
        if (!utf8.isNull()) {
            text_ = QString::fromUtf8(utf8);
            utf8 = QByteArray(); // its memory back before the block is read
        }
        CancelCheck check(cancellation);
        block_ = readSpreadsheetText(viewOf(text_), &check);
    });
    if (dialog.heard) {
        throw ECancelled();
    }
}

} // namespace chisq
