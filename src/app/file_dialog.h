#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace chisq {

// One of the window's file dialogs. It keeps the name last confirmed in it for the whole run;
// Title and FileName are set by the command before execute(). Every file is listed, no suffix
// is added, an existing file is replaced without a question and the open dialog also takes a
// name that does not exist yet (the report's new file).
class FileDialog : public QObject {
    Q_OBJECT
  public:
    enum class Kind { Open, Save };

    FileDialog(Kind kind, QWidget* owner);

    // Shows the dialog modally. True when the user confirmed a file, which is then in FileName;
    // after a cancel FileName is as it was.
    bool execute();

    QString Title;
    QString FileName;

  private:
    Kind kind_;
    QWidget* owner_;
};

} // namespace chisq
