#include "app/file_dialog.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QLineEdit>

namespace chisq {

namespace {

// The row of the listing that names `path`; invalid when none does.
QModelIndex rowNaming(const QAbstractItemView& listing, const QDir& folder, const QString& path) {
    const QAbstractItemModel* model = listing.model();
    const QModelIndex root = listing.rootIndex();
    for (int row = 0; row < model->rowCount(root); ++row) {
        const QModelIndex entry = model->index(row, 0, root);
        if (QDir::cleanPath(folder.absoluteFilePath(entry.data().toString())) == path) {
            return entry;
        }
    }
    return {};
}

// Qt's dialog marks listed files as the name field's text passes through them. Once the offered
// name has been deleted and another listed file's name typed, it can be left marking the folder
// as well, which greys out Open or Save and makes Enter do nothing. The marks are made to follow
// what the field names, so every name typed in it can be confirmed.
void keepListingOnTheTypedName(QFileDialog& dialog) {
    auto* nameField = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* listing = dialog.findChild<QAbstractItemView*>(QStringLiteral("listView"));
    if (nameField == nullptr || listing == nullptr) {
        return;
    }
    QObject::connect(
        nameField, &QLineEdit::textChanged, &dialog, [&dialog, listing](const QString& name) {
            const QDir folder = dialog.directory();
            const QModelIndex named =
                name.isEmpty()
                    ? QModelIndex()
                    : rowNaming(*listing, folder, QDir::cleanPath(folder.absoluteFilePath(name)));
            QItemSelectionModel* marks = listing->selectionModel();
            if (named.isValid()) {
                marks->select(named,
                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            } else {
                marks->clearSelection();
            }
        });
}

} // namespace

FileDialog::FileDialog(Kind kind, QWidget* owner) : QObject(owner), kind_(kind), owner_(owner) {}

bool FileDialog::execute() {
    QFileDialog dialog(owner_, Title);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(kind_ == Kind::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setModal(true);
    keepListingOnTheTypedName(dialog);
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
