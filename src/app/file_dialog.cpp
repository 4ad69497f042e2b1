#include "app/file_dialog.h"

#include <QFileDialog>

namespace chisq {

FileDialog::FileDialog(Kind kind, QWidget* owner) : QObject(owner), kind_(kind), owner_(owner) {}

bool FileDialog::execute() {
    QFileDialog dialog(owner_, Title);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(kind_ == Kind::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setModal(true);
    if (!FileName.isEmpty()) {
        dialog.selectFile(FileName);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return false;
    }
    FileName = dialog.selectedFiles().constFirst();
    return true;
}

} // namespace chisq
