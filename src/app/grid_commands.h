#pragma once

#include <QObject>
#include <QPoint>

namespace chisq {

class GridView;

// The grid's own commands, from its context menu (right click, the Menu key, Shift+F10) and
// their keys: undo and redo, the statistics of the table, the table copied for a spreadsheet, and
// a block pasted from one. Each runs as the buttons' commands run, one command at a time.
class GridCommands : public QObject {
    Q_OBJECT
  public:
    explicit GridCommands(GridView& grid);

    // The menu at a point of the screen.
    void showMenu(const QPoint& globalPos);

    void undo();
    void redo();
    void showStatistics();
    void copyTable();
    void paste();

  private:
    GridView& grid_;
};

} // namespace chisq
