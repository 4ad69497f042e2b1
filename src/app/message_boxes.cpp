#include "app/message_boxes.h"

#include "app/application_title.h"
#include "textio/display_text.h"

#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QWidget>

namespace chisq {

namespace {

// Owned by the active window, so that this window is active again, with the focus where it was,
// when the box closes; but placed in the middle of the screen rather than over the window.
class ScreenCentredBox : public QMessageBox {
  public:
    using QMessageBox::QMessageBox;

  protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        move(screen()->availableGeometry().center() - rect().center());
    }
};

void showModalBox(QMessageBox::Icon icon, const QString& text) {
    ScreenCentredBox box(icon, applicationTitleText(), text, QMessageBox::Ok,
                         QApplication::activeWindow());
    box.setDefaultButton(QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace

QString applicationTitleText() {
    const QString path = QCoreApplication::applicationFilePath();
    return QString::fromStdU16String(applicationTitle(path.toStdU16String()));
}

void showPlainMessage(const QString& text) {
    showModalBox(QMessageBox::NoIcon, text);
}

void showExceptionMessage(const Exception& error) {
    // A drag that was under way when the command failed must not keep the mouse.
    if (QWidget* grabber = QWidget::mouseGrabber()) {
        grabber->releaseMouse();
    }
    showModalBox(QMessageBox::Critical, QString::fromStdU16String(displayText(error)));
}

} // namespace chisq
