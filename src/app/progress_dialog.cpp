#include "app/progress_dialog.h"

#include "app/application.h"

#include <QCoreApplication>
#include <QProgressDialog>
#include <algorithm>
#include <climits>

namespace chisq {

namespace {

// The bar's steps: a table's cell count does not fit the dialog's int range.
constexpr int barSteps = 1000;

int showDelayMs = ProgressDialog::defaultShowDelayMs;

// Never the bar's minimum: a value at the minimum restarts the dialog's own show timer.
int barValue(int64_t done, int64_t total) {
    const int64_t value = total > 0 ? done * barSteps / total : barSteps;
    return static_cast<int>(std::clamp<int64_t>(value, 1, barSteps));
}

} // namespace

ProgressDialog::ProgressDialog(QWidget* parent, QString label)
    : parent_(parent), label_(std::move(label)) {}

ProgressDialog::~ProgressDialog() = default;

// The dialog decides here alone when to show: its own timer would fire from whatever event loop
// runs next, a file dialog's included, so it is set beyond reach.
void ProgressDialog::start() {
    dialog_ = std::make_unique<QProgressDialog>(label_, QStringLiteral("キャンセル"), 0, barSteps,
                                                parent_.data());
    dialog_->setWindowTitle(applicationTitleText());
    dialog_->setWindowModality(Qt::ApplicationModal);
    dialog_->setMinimumDuration(INT_MAX);
    dialog_->setAutoReset(false);
    dialog_->setAutoClose(false);
    clock_.start();
}

void ProgressDialog::progressed(int64_t done, int64_t total) {
    if (!dialog_) {
        start();
    }
    dialog_->setValue(barValue(done, total));
    if (!dialog_->isVisible() && clock_.elapsed() >= showDelayMs) {
        dialog_->show();
    }
    // Until the dialog shows, no event is handled: a click that reached the window now would start
    // a second command inside this one. Once it shows, it is modal and alone hears the user.
    if (dialog_->isVisible()) {
        QCoreApplication::processEvents();
    }
    if (dialog_->wasCanceled()) {
        throw ECancelled();
    }
}

void ProgressDialog::ended() noexcept {
    dialog_.reset();
}

void ProgressDialog::setShowDelay(int milliseconds) {
    showDelayMs = milliseconds;
}

} // namespace chisq
