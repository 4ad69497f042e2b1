#pragma once

#include <QStyledItemDelegate>

namespace chisq {

// The cell editor, a single line. Every change of the editor's text goes into the grid at once,
// so a command run while a cell is being edited reads the text the user sees; there is no commit
// step. A pasted or dropped text is kept up to its first line break.
class CellEditDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    CellEditDelegate(QAbstractItemModel* model, QObject* parent);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;

  private:
    QAbstractItemModel* model_;
};

} // namespace chisq
