#include "app/cell_edit_delegate.h"

#include <QLineEdit>
#include <QPersistentModelIndex>
#include <limits>

namespace chisq {

CellEditDelegate::CellEditDelegate(QAbstractItemModel* model, QObject* parent)
    : QStyledItemDelegate(parent), model_(model) {}

QWidget* CellEditDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                        const QModelIndex& index) const {
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    // A cell takes a text of any length; the line edit's own limit would cut a loaded long text
    // as soon as its editor opened.
    editor->setMaxLength(std::numeric_limits<int>::max());
    const QPersistentModelIndex cell(index);
    QAbstractItemModel* model = model_;
    connect(editor, &QLineEdit::textChanged, editor, [model, cell](const QString& text) {
        if (cell.isValid()) {
            model->setData(cell, text, Qt::EditRole);
        }
    });
    return editor;
}

// The grid echoes every keystroke back as a change of the cell; setting the same text again
// would move the caret to the end in the middle of typing.
void CellEditDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* lineEdit = static_cast<QLineEdit*>(editor);
    const QString text = index.data(Qt::EditRole).toString();
    if (lineEdit->text() != text) {
        lineEdit->setText(text);
    }
}

} // namespace chisq
