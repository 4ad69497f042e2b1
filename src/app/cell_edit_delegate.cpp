#include "app/cell_edit_delegate.h"

#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QValidator>
#include <algorithm>
#include <limits>

namespace chisq {

namespace {

// A cell never holds a line break: the table file keeps one cell to a line. Whatever arrives in
// one piece (a paste, a drop, an input method's text) is kept up to its first line break, so a
// value copied from a spreadsheet as "12" and a line end becomes 12. The text the editor held
// before has no break, so the first break and everything up to the caret, which stands behind the
// inserted piece, are the rest of that piece.
class SingleLineValidator : public QValidator {
  public:
    using QValidator::QValidator;

    State validate(QString& text, int& caret) const override {
        const qsizetype lineBreak = firstLineBreak(text);
        if (lineBreak >= 0) {
            text.remove(lineBreak, std::max<qsizetype>(caret, lineBreak) - lineBreak);
            const qsizetype laterBreak = firstLineBreak(text);
            if (laterBreak >= 0) {
                text.truncate(laterBreak);
            }
            caret = int(lineBreak);
        }
        return Acceptable;
    }

  private:
    static qsizetype firstLineBreak(const QString& text) {
        const auto found = std::find_if(text.cbegin(), text.cend(),
                                        [](QChar ch) { return ch == u'\n' || ch == u'\r'; });
        return found == text.cend() ? -1 : found - text.cbegin();
    }
};

} // namespace

CellEditDelegate::CellEditDelegate(QAbstractItemModel* model, QObject* parent)
    : QStyledItemDelegate(parent), model_(model) {}

QWidget* CellEditDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                        const QModelIndex& index) const {
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    // A cell takes a text of any length; the line edit's own limit would cut a loaded long text
    // as soon as its editor opened.
    editor->setMaxLength(std::numeric_limits<int>::max());
    editor->setValidator(new SingleLineValidator(editor));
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
