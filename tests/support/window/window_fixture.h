#pragma once

// The real main window, shown and active, with the moves a user makes on it: clicking cells and
// buttons and typing with real key events.

#include "app/t_form1.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

class QPushButton;

namespace chisq::test {

class WindowFixture {
  public:
    WindowFixture();
    ~WindowFixture();

    TForm1& window() { return *window_; }

    void click(QPushButton* button);
    void clickCell(int32_t col, int32_t row);
    // Sends each character as a key press to whatever has the keyboard focus.
    void typeText(const QString& text);
    void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void enterCell(int32_t col, int32_t row, const QString& text);

    // Grows the start-up table with the add buttons and types the data cells, row by row.
    void enterTable(const std::vector<QStringList>& rows);

    QString cell(int32_t col, int32_t row) const;
    // The texts of a data column, top to bottom.
    QStringList column(int32_t col) const;
    // What the view shows as the label of a row or column: header text or cell text.
    QString shownRowLabel(int32_t row) const;
    QString shownColumnLabel(int32_t col) const;

  private:
    void waitUntilActive();

    std::unique_ptr<TForm1> window_;
};

} // namespace chisq::test
