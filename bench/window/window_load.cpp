// The window's long commands timed through their real buttons and file dialogs, offscreen:
// start-up to the first painted window, then for each table file its load (until the grid is
// painted again), its calculation and its save. Prints one line per figure and the peak memory.
//
//   QT_QPA_PLATFORM=offscreen bench_window_load [--startup-only] [TABLE...]

#include "app/application.h"
#include "app/grid_view.h"
#include "app/t_form1.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <clocale>
#include <cstdio>
#include <sys/resource.h>

namespace {

// Whether a widget has been painted since it was armed.
class PaintWatch : public QObject {
  public:
    explicit PaintWatch(QWidget* widget) { widget->installEventFilter(this); }
    bool painted = false;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted = true;
        }
        return QObject::eventFilter(watched, event);
    }
};

// Answers the next file dialog with a name and notes when it did: the command's own work starts
// there, not at the click.
class DialogAnswer {
  public:
    explicit DialogAnswer(QString name) : name_(std::move(name)) {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                return;
            }
            timer_.stop();
            // A name typed over the line alone loses to a file still selected from the last run.
            dialog->selectFile(name_);
            clock.start();
            // QFileDialog::accept, protected there, public in QDialog.
            static_cast<QDialog*>(dialog)->accept();
        });
        timer_.start();
    }
    QElapsedTimer clock;

  private:
    QString name_;
    QTimer timer_;
};

// Clicks a button whose command asks for a file, and times the command from the dialog's answer
// until the grid has been painted again.
double timedCommand(chisq::TForm1& form, QPushButton* button, const QString& fileName) {
    DialogAnswer answer(fileName);
    button->click();
    QWidget* viewport = form.StringGrid1->viewport();
    viewport->repaint();
    return double(answer.clock.nsecsElapsed()) / 1e6;
}

long peakMemoryKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void print(const char* what, const QString& file, double ms) {
    std::printf("%-10s %-40s %9.1f ms\n", what, qPrintable(QFileInfo(file).fileName()), ms);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QElapsedTimer sinceStart;
    sinceStart.start();
    std::setlocale(LC_ALL, "");
    QApplication application(argc, argv);
    chisq::prepareApplication(application);
    chisq::TForm1 form;
    PaintWatch firstPaint(&form);
    form.show();
    while (!firstPaint.painted) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    print("start-up", QString(), double(sinceStart.nsecsElapsed()) / 1e6);

    QStringList tables = application.arguments().mid(1);
    if (tables.value(0) == QStringLiteral("--startup-only")) {
        return 0;
    }
    QTemporaryDir out;
    for (const QString& table : tables) {
        const QString path = QFileInfo(table).absoluteFilePath();
        print("load", path, timedCommand(form, form.LoadButton, path));
        print("calculate", path,
              timedCommand(form, form.CalcButton, out.filePath(QStringLiteral("report.txt"))));
        print("save", path,
              timedCommand(form, form.SaveButton, out.filePath(QStringLiteral("saved.tbl"))));
    }
    std::printf("peak memory %ld KB\n", peakMemoryKb());
    return 0;
}
