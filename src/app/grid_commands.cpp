/*
 * Builds the grid's context menu and carries out the commands it offers, each of them through
 * runCommand. The menu is rebuilt on every showing from the grid's history and shading setting,
 * run modally, and the chosen action is matched against the actions just made. Copy puts the whole
 * grid on the clipboard as both plain text and HTML; paste reads the clipboard under a progress
 * dialog and records the paste in the grid's history as one command, asking before it overwrites
 * cells.
 */
#include "app/grid_commands.h"

#include "app/clipboard_block.h"
#include "app/grid_view.h"
#include "app/message_boxes.h"
#include "app/progress_dialog.h"
#include "app/statistics_dialog.h"
#include "files/spreadsheet_html.h"
#include "files/spreadsheet_text.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>

namespace chisq {

namespace {

// Asks before a paste overwrites texts, though the paste can be undone: the question is the one
// users of the program know.
class WindowPasteHost : public PasteHost {
  public:
    bool confirmOverwrite(int64_t cells) override {
        return askBeforeChange(
            QStringLiteral("%1 個のセルを上書きします。よろしいですか？").arg(cells));
    }
};

} // namespace

// Parented to the grid, so it goes when the grid does.
GridCommands::GridCommands(GridView& grid) : QObject(&grid), grid_(grid) {}

// The chosen command runs once the menu is gone, as a click's handler runs.
void GridCommands::showMenu(const QPoint& globalPos) {
    QMenu menu(&grid_);
    menu.setObjectName(QStringLiteral("gridMenu"));
    QAction* undoing = menu.addAction(QStringLiteral("元に戻す(&U)"));
    undoing->setEnabled(grid_.history().canUndo());
    QAction* redoing = menu.addAction(QStringLiteral("やり直し(&Y)"));
    redoing->setEnabled(grid_.history().canRedo());
    menu.addSeparator();
    const QAction* statistics = menu.addAction(QStringLiteral("統計を表示(&S)..."));
    const QAction* copy = menu.addAction(QStringLiteral("表をコピー(&C)"));
    const QAction* pasting = menu.addAction(QStringLiteral("貼り付け(&P)"));
    QAction* shading = menu.addAction(QStringLiteral("残差で色分け(&R)"));
    shading->setCheckable(true);
    shading->setChecked(grid_.residualShading());
    // A menu dismissed without a choice returns null, which matches none of the actions.
    const QAction* chosen = menu.exec(globalPos);
    if (chosen == undoing) {
        undo();
    } else if (chosen == redoing) {
        redo();
    } else if (chosen == statistics) {
        showStatistics();
    } else if (chosen == copy) {
        copyTable();
    } else if (chosen == pasting) {
        paste();
    } else if (chosen == shading) {
        // A checkable action has already flipped its check by the time exec returns, so
        // isChecked() is the new setting.
        grid_.setResidualShading(shading->isChecked());
    }
}

void GridCommands::undo() {
    runCommand([this] { grid_.history().undo(); });
}

void GridCommands::redo() {
    runCommand([this] { grid_.history().redo(); });
}

void GridCommands::showStatistics() {
    runCommand([this] { chisq::showStatistics(grid_.grid(), grid_.window()); });
}

void GridCommands::copyTable() {
    runCommand([this] {
        // Made on the heap because the clipboard takes ownership of the data it is given.
        auto* table = new QMimeData;
        table->setText(QString::fromStdU16String(spreadsheetText(grid_.grid())));
        table->setHtml(QString::fromStdU16String(spreadsheetHtml(grid_.grid())));
        QGuiApplication::clipboard()->setMimeData(table);
    });
}

void GridCommands::paste() {
    runCommand([this] {
        // The progress dialog is made first because the clipboard block is given it; both live
        // until the outer command ends, and the recorded command uses them by reference.
        ProgressDialog progress(grid_.window(), QStringLiteral("貼り付けています…"));
        const ClipboardBlock clipboard(progress);
        WindowPasteHost host;
        grid_.history().recordCommand([&] {
            pasteBlock(grid_.grid(), clipboard.block(), grid_.labelColumnWidth(), host, &progress);
        });
    });
}

} // namespace chisq
