/*
 * WindowFixture builds the real main window after registering font substitutes, shows it and waits
 * until it is active. Each input method first makes the window active again. It then sends QTest
 * mouse or key events to the grid viewport, a button or the focus widget, and settles the event
 * loop afterwards. The reading methods go straight to the grid and its model rather than to what
 * is painted.
 */
#include "support/window/window_fixture.h"

#include "app/font_faces.h"
#include "app/grid_view.h"

#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QTest>

namespace chisq::test {

WindowFixture::WindowFixture() {
    registerFontSubstitutes();
    window_ = std::make_unique<TForm1>();
    window_->show();
    waitUntilActive();
}

WindowFixture::~WindowFixture() = default;

namespace {

// What the event loop does between two inputs of a real user: queued calls, deferred deletes.
void settle() {
    QCoreApplication::processEvents();
    // Outside a running event loop, processEvents leaves deleteLater requests pending; sending
    // them here deletes those objects before the next input.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// A user's input goes to the active window. When a dialog closes, the window manager makes the
// main window active again; the offscreen platform has none, so the fixture does it.
void WindowFixture::waitUntilActive() {
    if (!window_->isActiveWindow()) {
        window_->activateWindow();
        // QVERIFY returns from this method on failure, and the test function is then marked
        // failed.
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    }
}

void WindowFixture::click(QPushButton* button) {
    waitUntilActive();
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
}

void WindowFixture::clickCell(int32_t col, int32_t row) {
    waitUntilActive();
    GridView* grid = window_->StringGrid1;
    const QModelIndex index = grid->gridModel().indexOf(CellPos{col, row});
    // Scrolling first makes the cell's visual rectangle lie in the viewport, so the click lands on
    // it.
    grid->scrollTo(index);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                      grid->visualRect(index).center());
    settle();
}

void WindowFixture::typeText(const QString& text) {
    waitUntilActive();
    for (const QChar character : text) {
        // ASCII characters map straight to key codes through toLatin1; others go as text with an
        // unknown key.
        if (character.unicode() < 0x80) {
            QTest::keyClick(QApplication::focusWidget(), character.toLatin1());
        } else {
            // Beyond ASCII there is no key code; the text is what a keyboard layout would send.
            QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown,
                                QString(character), Qt::NoModifier);
        }
        settle();
    }
}

void WindowFixture::pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    waitUntilActive();
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    settle();
}

void WindowFixture::enterCell(int32_t col, int32_t row, const QString& text) {
    clickCell(col, row);
    typeText(text);
    pressKey(Qt::Key_Return);
}

void WindowFixture::enterTable(const std::vector<QStringList>& rows) {
    // The start-up table is grown by one click per extra column and per extra row: three rows of
    // four cells take three column clicks and two row clicks. rows must not be empty.
    for (qsizetype col = 1; col < rows.front().size(); ++col) {
        click(window_->AddColButton);
    }
    for (size_t row = 1; row < rows.size(); ++row) {
        click(window_->AddButton);
    }
    for (size_t row = 0; row < rows.size(); ++row) {
        for (qsizetype col = 0; col < rows[row].size(); ++col) {
            // Data cells start at column 1 and row 1, with column 0 and row 0 holding labels.
            enterCell(int32_t(col + 1), int32_t(row + 1), rows[row][col]);
        }
    }
}

QString WindowFixture::cell(int32_t col, int32_t row) const {
    return QString::fromStdU16String(std::u16string(window_->StringGrid1->grid().cell(col, row)));
}

QStringList WindowFixture::column(int32_t col) const {
    QStringList texts;
    for (int32_t row = 1; row < window_->StringGrid1->grid().rowCount(); ++row) {
        texts << cell(col, row);
    }
    return texts;
}

QString WindowFixture::shownRowLabel(int32_t row) const {
    const GridView* grid = window_->StringGrid1;
    if (grid->grid().fixedCols() > 0) {
        // With fixed columns the label is in the vertical header, whose sections begin after the
        // fixed rows: with one fixed row, row 3 is section 2.
        return grid->model()->headerData(row - grid->grid().fixedRows(), Qt::Vertical).toString();
    }
    return grid->gridModel().indexOf(CellPos{0, row}).data().toString();
}

QString WindowFixture::shownColumnLabel(int32_t col) const {
    const GridView* grid = window_->StringGrid1;
    if (grid->grid().fixedRows() > 0) {
        return grid->model()->headerData(col - grid->grid().fixedCols(), Qt::Horizontal).toString();
    }
    return grid->gridModel().indexOf(CellPos{col, 0}).data().toString();
}

} // namespace chisq::test
