#pragma once

#include <QWidget>
#include <memory>

class QPushButton;

namespace chisq {

class FileDialog;
class GridView;
class Printer;

// The main window: the grid, the nine buttons and the two file dialogs. Every handler takes the
// object that raised the event; everything a command works on lives in the grid.
class TForm1 : public QWidget {
    Q_OBJECT
  public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    GridView* StringGrid1;
    QPushButton* AddButton;
    QPushButton* ExitButton;
    QPushButton* DelButton;
    QPushButton* CalcButton;
    QPushButton* SaveButton;
    QPushButton* LoadButton;
    FileDialog* SaveDialog1;
    FileDialog* OpenDialog1;
    QPushButton* PButton;
    QPushButton* AddColButton;
    QPushButton* DelColButton;

    void ExitButtonClick(QObject* Sender);
    void FormCreate(QObject* Sender);
    void AddButtonClick(QObject* Sender);
    void DelButtonClick(QObject* Sender);
    void CalcButtonClick(QObject* Sender);
    void SaveButtonClick(QObject* Sender);
    void LoadButtonClick(QObject* Sender);
    void PButtonClick(QObject* Sender);
    void AddColButtonClick(QObject* Sender);
    void DelColButtonClick(QObject* Sender);

  private:
    void setUpWindow();
    void createControls();
    QPushButton* createButton(const QString& name, const QString& caption, const QRect& geometry);
    void setDesignTabOrder();
    void wireClick(QPushButton* button, void (TForm1::*handler)(QObject*));
    void wireHandlers();

    std::unique_ptr<Printer> printer_; // made at the first print, kept for the rest of the run
};

// The one main window of the run, set as soon as it exists, before its creation handler runs.
extern TForm1* Form1;

} // namespace chisq
