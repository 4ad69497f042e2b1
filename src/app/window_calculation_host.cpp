/*
 * Carries out the calculation's requests for the window: a bad cell's message goes to the plain
 * message box, the report's name comes from the given file dialog, and the given control takes the
 * focus once the calculation ends.
 */
#include "app/window_calculation_host.h"

#include "app/file_dialog.h"
#include "app/message_boxes.h"

#include <QWidget>

namespace chisq {

WindowCalculationHost::WindowCalculationHost(FileDialog& reportDialog, QWidget& focusWhenFinished)
    : reportDialog_(reportDialog), focusWhenFinished_(focusWhenFinished) {}

void WindowCalculationHost::reportBadCell(const BadCell& cell) {
    showPlainMessage(QString::fromStdU16String(cell.message()));
}

std::optional<FileName> WindowCalculationHost::chooseReportName() {
    reportDialog_.Title = QStringLiteral("計算結果の出力用ファイル");
    reportDialog_.FileName.clear();
    // A dialog closed without a choice gives nullopt, so the calculation gets no report name.
    if (!reportDialog_.execute()) {
        return std::nullopt;
    }
    return reportDialog_.FileName.toStdU16String();
}

void WindowCalculationHost::calculationFinished() {
    focusWhenFinished_.setFocus();
}

} // namespace chisq
