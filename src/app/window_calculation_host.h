#pragma once

#include "files/report.h"

class QWidget;

namespace chisq {

class FileDialog;

// The calculation as the window runs it: a bad cell in the plain message box, the report's name
// from the open dialog (emptied first, so that it never offers an earlier file), and the focus
// on the given control once the report is written.
class WindowCalculationHost : public CalculationHost {
  public:
    WindowCalculationHost(FileDialog& reportDialog, QWidget& focusWhenFinished);

    void reportBadCell(const BadCell& cell) override;
    std::optional<FileName> chooseReportName() override;
    void calculationFinished() override;

  private:
    FileDialog& reportDialog_;
    QWidget& focusWhenFinished_;
};

} // namespace chisq
