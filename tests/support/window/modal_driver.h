#pragma once

// Drives the modal dialogs and message boxes that a command shows from inside its own event
// loop: a poll timer waits for the modal widget, records what it showed and answers it the way
// a user would, with real key presses and mouse clicks.

#include "support/window/x_window_names.h"

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>

class QFileDialog;
class QTimer;
class QWidget;

namespace chisq::test {

// What a file dialog showed when it came up.
struct SeenFileDialog {
    bool shown = false;
    QString title;
    QString offeredFile; // the file it offered, as an absolute path; empty when none
    bool openMode = false;
    bool nativeDialog = true;
    bool confirmsOverwrite = true;
    QString defaultSuffix;
    QStringList nameFilters;
    QStringList buttons;   // the texts of its buttons, in their order
    QString fileNameLabel; // the label of the name field
    XWindowNames xNames;   // what the X server holds for it, on an X server
};

// What a message box showed.
struct SeenMessageBox {
    bool shown = false;
    QString title;
    QString text;
    Qt::TextFormat textFormat = Qt::AutoText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    bool okIsDefault = false;
    bool centredOnScreen = false;
    // The text can be read whole: the widget showing it holds all of it and, wrapped at its
    // width (between words, or anywhere in a word too long for a line), it fits that widget;
    // what is in view of it (the widget, or the view of the scroll area it scrolls in) lies
    // inside the box, which lies on the screen, frame and all.
    bool textShownWhole = false;
    bool textScrolls = false; // taller than its view, it scrolls there
    bool okOnScreen = false;  // the OK button lies inside the screen's free area
    // The name under which the accessibility interface gives a visible part of the box, with an
    // extent, that holds the whole text; empty when none does.
    QString accessibleText;
    XWindowNames xNames; // what the X server holds for it, on an X server
};

// Answers the modal widgets and popup menus that come up, one queued answer per widget, in order.
// Destroying the watch stops the waiting; a modal widget of the wrong kind is closed so that the
// test does not hang, and counts as not handled. A progress dialog is passed over: it asks nothing.
class ModalWatch {
  public:
    ModalWatch();
    ~ModalWatch();
    ModalWatch(const ModalWatch&) = delete;
    ModalWatch& operator=(const ModalWatch&) = delete;

    // Types a file name into the next file dialog's name field and presses Enter.
    void acceptFileDialog(const QString& fileName, SeenFileDialog* seen);
    // In the next file dialog, deletes the offered name as a user does (Ctrl+A, Backspace), types
    // fileName with the completion left on, records whether Open or Save can then be pressed, and
    // presses Enter; a dialog that stays open is then cancelled.
    void retypeFileName(const QString& fileName, SeenFileDialog* seen, bool* confirmable);
    // Clicks Cancel in the next file dialog.
    void cancelFileDialog(SeenFileDialog* seen);
    // Clicks OK in the next message box.
    void closeMessageBox(SeenMessageBox* seen);
    // Reports any modal widget at all: for checks that a command shows none.
    void watchForAnyModal(bool* appeared);
    // Records the items of the next popup menu and presses the key of one of them.
    void chooseMenuItem(Qt::Key accelerator, QStringList* items);
    // Answers the next modal widget or popup menu with `answer`, which returns whether it was
    // the widget expected.
    void answerWith(std::function<bool(QWidget*)> answer);

    // How many modal widgets were answered as queued.
    int handled() const { return state_->handled; }
    // True when every queued answer has been used.
    bool done() const { return state_->answers.empty(); }

  private:
    struct State {
        std::deque<std::function<bool(QWidget*)>> answers;
        int handled = 0;
    };

    void waitFor(std::function<bool(QWidget*)> answer);

    std::unique_ptr<QTimer> timer_;
    std::shared_ptr<State> state_;
};

} // namespace chisq::test
