/*
 * ModalWatch keeps a queue of answer functions in a State it shares with its poll timer's handler.
 * Every five milliseconds the handler looks for the active popup menu or modal widget, takes the
 * front answer off the queue and calls it. The timer stops once the queue is empty. Before an
 * answer presses keys or clicks, it fills a SeenFileDialog or SeenMessageBox from the widget. An
 * answer that returns false has the widget closed, and it does not count as handled.
 */
#include "support/window/modal_driver.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <cstdlib>

namespace chisq::test {

namespace {

// Poll period of the watch timer, in milliseconds.
constexpr int pollMilliseconds = 5;

// Reads the Qt widget dialog's parts by object name. offeredFile stays empty when there is no name
// field or it is empty; otherwise it is joined onto the dialog's folder, so folder /tmp/s with
// "a.csv" gives /tmp/s/a.csv.
void record(QFileDialog* dialog, SeenFileDialog* seen) {
    const auto* nameEdit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    seen->shown = true;
    seen->title = dialog->windowTitle();
    seen->offeredFile = nameEdit == nullptr || nameEdit->text().isEmpty()
                            ? QString()
                            : dialog->directory().absoluteFilePath(nameEdit->text());
    seen->openMode = dialog->acceptMode() == QFileDialog::AcceptOpen;
    seen->nativeDialog = !dialog->testOption(QFileDialog::DontUseNativeDialog);
    seen->confirmsOverwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
    seen->defaultSuffix = dialog->defaultSuffix();
    seen->nameFilters = dialog->nameFilters();
    // Button texts are appended, so a SeenFileDialog reused across dialogs collects the texts of
    // all of them.
    if (const auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))) {
        for (const QAbstractButton* button : buttons->buttons()) {
            seen->buttons << button->text();
        }
    }
    if (const auto* label = dialog->findChild<QLabel*>(QStringLiteral("fileNameLabel"))) {
        seen->fileNameLabel = label->text();
    }
    seen->xNames = xWindowNamesOf(*dialog);
}

// The visible widget of the box that shows its text.
const QWidget* shownTextOf(const QMessageBox* box) {
    // findChildren searches the whole subtree, and the first visible non-button whose text
    // property equals the box text wins.
    for (const QWidget* child : box->findChildren<QWidget*>()) {
        if (child->isVisible() && qobject_cast<const QAbstractButton*>(child) == nullptr &&
            child->property("text").toString() == box->text()) {
            return child;
        }
    }
    return nullptr;
}

bool fitsWrapped(const QString& text, const QFont& font, const QRect& room) {
    QString paragraph = text;
    // A newline would make QTextLayout stop the paragraph there; a line separator makes it break
    // the line within one paragraph, as a label shows it.
    paragraph.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(paragraph, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal height = 0;
    bool fits = true;
    // Each line gets the room's width and their heights are summed; three lines of 15 px need 45
    // px, so a 40 px room fails.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(room.width());
        height += line.height();
        fits = fits && line.naturalTextWidth() <= room.width();
    }
    layout.endLayout();
    return fits && height <= room.height();
}

// The scroll area of the box that the widget scrolls in, if any.
const QScrollArea* scrollAreaOf(const QWidget* shown, const QMessageBox* box) {
    // Climbs from the widget's parent and stops below the box, so only a scroll area inside the
    // box counts.
    for (const QWidget* up = shown->parentWidget(); up != nullptr && up != box;
         up = up->parentWidget()) {
        if (const auto* area = qobject_cast<const QScrollArea*>(up)) {
            return area;
        }
    }
    return nullptr;
}

bool textShownWhole(const QMessageBox* box) {
    const QWidget* shown = shownTextOf(box);
    if (shown == nullptr) {
        return false;
    }
    const QScrollArea* area = scrollAreaOf(shown, box);
    // When the text scrolls, the widget may reach past its view, so the viewport is what must lie
    // inside the box.
    const QWidget* inView = area == nullptr ? shown : area->viewport();
    const QRect inBox(inView->mapTo(box, QPoint(0, 0)), inView->size());
    return box->rect().contains(inBox) &&
           box->screen()->availableGeometry().contains(box->frameGeometry()) &&
           fitsWrapped(box->text(), shown->font(), shown->contentsRect());
}

bool textScrolls(const QMessageBox* box) {
    const QWidget* shown = shownTextOf(box);
    const QScrollArea* area = shown == nullptr ? nullptr : scrollAreaOf(shown, box);
    // Counts as scrolling only when all three hold: the bar is visible, the bar has a range, and
    // the text widget is taller than the viewport.
    return area != nullptr && area->verticalScrollBar()->isVisible() &&
           area->verticalScrollBar()->maximum() > 0 && shown->height() > area->viewport()->height();
}

bool okOnScreen(const QMessageBox* box) {
    // Compares in global coordinates against the free area of the screen the box is on, which
    // leaves out panels and docks.
    const QAbstractButton* ok = box->button(QMessageBox::Ok);
    return ok != nullptr && ok->isVisible() &&
           box->screen()->availableGeometry().contains(
               QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size()));
}

// Searches the accessible parts of the box, depth first, for a visible one with an extent that
// is named with the text.
QString accessibleText(QAccessibleInterface* part, const QString& text) {
    if (part == nullptr) {
        return {};
    }
    // Returns the first match in depth-first order; a part with an empty extent or marked
    // invisible is passed over even when its name matches.
    if (part->text(QAccessible::Name) == text && !part->state().invisible &&
        !part->rect().isEmpty()) {
        return text;
    }
    for (int i = 0; i < part->childCount(); ++i) {
        const QString found = accessibleText(part->child(i), text);
        if (!found.isEmpty()) {
            return found;
        }
    }
    return {};
}

void record(QMessageBox* box, SeenMessageBox* seen) {
    seen->shown = true;
    seen->title = box->windowTitle();
    seen->text = box->text();
    seen->textFormat = box->textFormat();
    seen->icon = box->icon();
    for (const QAbstractButton* button : box->buttons()) {
        seen->buttons << button->text();
    }
    seen->okIsDefault =
        box->defaultButton() != nullptr && box->defaultButton() == box->button(QMessageBox::Ok);
    // Allows 4 px either way: a frame centred at (964, 542) on a screen centred at (960, 540)
    // counts, one at (965, 540) does not.
    const QPoint offCentre =
        box->frameGeometry().center() - box->screen()->availableGeometry().center();
    seen->centredOnScreen = std::abs(offCentre.x()) <= 4 && std::abs(offCentre.y()) <= 4;
    seen->textShownWhole = textShownWhole(box);
    seen->textScrolls = textScrolls(box);
    seen->okOnScreen = okOnScreen(box);
    seen->accessibleText = accessibleText(QAccessible::queryAccessibleInterface(box), box->text());
    seen->xNames = xWindowNamesOf(*box);
}

// reject makes a dialog's exec return Rejected, so the command that opened it goes on; other
// widgets are just closed.
void closeUnexpected(QWidget* modal) {
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
        dialog->reject();
    } else {
        modal->close();
    }
}

} // namespace

// The handler captures the raw timer and a copy of the shared state, not this. The timer belongs
// to the watch and goes with it, and its connection goes with it too.
ModalWatch::ModalWatch() : timer_(std::make_unique<QTimer>()), state_(std::make_shared<State>()) {
    timer_->setInterval(pollMilliseconds);
    QTimer* timer = timer_.get();
    std::shared_ptr<State> state = state_;
    QObject::connect(timer, &QTimer::timeout, [timer, state] {
        // A popup menu stands above whatever modal widget opened it.
        QWidget* modal = QApplication::activePopupWidget();
        if (modal == nullptr) {
            modal = QApplication::activeModalWidget();
        }
        // Keys reach a dialog the way a user's do only once it is the active window.
        if (modal == nullptr || !modal->isVisible() || !modal->isActiveWindow()) {
            return;
        }
        // A command's progress dialog asks nothing: it goes by, and the answer waits for the
        // dialog or message box the command shows next.
        if (qobject_cast<QProgressDialog*>(modal) != nullptr) {
            return;
        }
        // The queue is never empty here: waitFor starts the timer only after pushing, and the
        // timer is stopped as the last answer is taken. The answer is taken and the timer stopped
        // before the call because a click can make the command show its next dialog inside that
        // call. Ticks in that nested loop must then find the next answer.
        const std::function<bool(QWidget*)> answer = std::move(state->answers.front());
        state->answers.pop_front();
        if (state->answers.empty()) {
            timer->stop();
        }
        // A false answer leaves handled as it was, so a test can compare handled with the number
        // of answers it queued.
        if (answer(modal)) {
            ++state->handled;
        } else {
            closeUnexpected(modal);
        }
    });
}

ModalWatch::~ModalWatch() = default;

void ModalWatch::waitFor(std::function<bool(QWidget*)> answer) {
    state_->answers.push_back(std::move(answer));
    // Restarts the timer if it was already running; otherwise starts polling.
    timer_->start();
}

void ModalWatch::acceptFileDialog(const QString& fileName, SeenFileDialog* seen) {
    waitFor([fileName, seen](QWidget* modal) {
        // A native dialog has no widget named fileNameEdit, so it too gets false and is closed.
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        auto* nameEdit = dialog == nullptr
                             ? nullptr
                             : dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (nameEdit == nullptr) {
            return false;
        }
        record(dialog, seen);
        // The completion popup comes up in its own time and takes the Enter key when it does;
        // without it, the typed name and Enter reach the dialog as they would from a user who
        // ignores the suggestions.
        nameEdit->setCompleter(nullptr);
        nameEdit->setFocus();
        // Ctrl+A selects the offered name, so the typed name replaces it rather than joining it.
        QTest::keyClick(nameEdit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(nameEdit, fileName);
        QTest::keyClick(nameEdit, Qt::Key_Return);
        return true;
    });
}

void ModalWatch::retypeFileName(const QString& fileName, SeenFileDialog* seen, bool* confirmable) {
    waitFor([fileName, seen, confirmable](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        auto* nameEdit = dialog == nullptr
                             ? nullptr
                             : dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* buttons = dialog == nullptr
                            ? nullptr
                            : dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        if (nameEdit == nullptr || buttons == nullptr) {
            return false;
        }
        record(dialog, seen);
        const QPushButton* accept = buttons->button(dialog->acceptMode() == QFileDialog::AcceptOpen
                                                        ? QDialogButtonBox::Open
                                                        : QDialogButtonBox::Save);
        nameEdit->setFocus();
        QTest::keyClick(nameEdit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(nameEdit, Qt::Key_Backspace);
        QTest::keyClicks(nameEdit, fileName);
        *confirmable = accept != nullptr && accept->isEnabled();
        // The completer stays on here, so focus may have moved to its popup; Enter goes to
        // whatever holds the focus.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // A dialog that Enter did not close would keep the command waiting for ever.
        if (dialog->isVisible()) {
            dialog->reject();
        }
        return true;
    });
}

void ModalWatch::cancelFileDialog(SeenFileDialog* seen) {
    waitFor([seen](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        auto* buttons = dialog == nullptr
                            ? nullptr
                            : dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        QPushButton* cancel =
            buttons == nullptr ? nullptr : buttons->button(QDialogButtonBox::Cancel);
        if (cancel == nullptr) {
            return false;
        }
        record(dialog, seen);
        // A real mouse click on Cancel, so the dialog's own handling of that click runs.
        QTest::mouseClick(cancel, Qt::LeftButton);
        return true;
    });
}

void ModalWatch::closeMessageBox(SeenMessageBox* seen) {
    waitFor([seen](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        // A box without an OK button gets false and is closed.
        QAbstractButton* ok = box == nullptr ? nullptr : box->button(QMessageBox::Ok);
        if (ok == nullptr) {
            return false;
        }
        record(box, seen);
        QTest::mouseClick(ok, Qt::LeftButton);
        return true;
    });
}

void ModalWatch::chooseMenuItem(Qt::Key accelerator, QStringList* items) {
    waitFor([accelerator, items](QWidget* popup) {
        auto* menu = qobject_cast<QMenu*>(popup);
        if (menu == nullptr) {
            return false;
        }
        // Every action's text is appended, separators included, before the key press picks one.
        for (const QAction* action : menu->actions()) {
            *items << action->text();
        }
        QTest::keyClick(menu, accelerator);
        return true;
    });
}

void ModalWatch::answerWith(std::function<bool(QWidget*)> answer) {
    waitFor(std::move(answer));
}

void ModalWatch::watchForAnyModal(bool* appeared) {
    // Always false, so any modal that comes up is closed at once and never counted as handled.
    waitFor([appeared](QWidget*) {
        *appeared = true;
        return false;
    });
}

} // namespace chisq::test
