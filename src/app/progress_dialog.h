#pragma once

#include "table/progress.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <memory>

class QProgressDialog;
class QWidget;

namespace chisq {

// Shows how far a long command has come in a modal dialog with a cancel button. An operation
// that ends within the show delay never shows it. It runs inside the command, on the GUI thread:
// once it shows, each report lets the event loop paint and hear the button, and a click on it
// ends the command with ECancelled at the next report. Each operation of the command gets a
// dialog of its own, gone when the operation ends, so none stands over the command's file dialog
// or message box.
class ProgressDialog : public ProgressReporter {
  public:
    static constexpr int defaultShowDelayMs = 1000;

    ProgressDialog(QWidget* parent, QString label);
    ~ProgressDialog() override;
    ProgressDialog(const ProgressDialog&) = delete;
    ProgressDialog& operator=(const ProgressDialog&) = delete;

    void progressed(int64_t done, int64_t total) override;
    void ended() noexcept override;

    // How long an operation runs before the dialog shows, for every dialog made afterwards.
    static void setShowDelay(int milliseconds);

  private:
    void start();

    QPointer<QWidget> parent_;
    QString label_;
    std::unique_ptr<QProgressDialog> dialog_; // while an operation runs
    QElapsedTimer clock_;
};

} // namespace chisq
