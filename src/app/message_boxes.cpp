#include "app/message_boxes.h"

#include "app/application_title.h"
#include "textio/display_text.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QWidget>

namespace chisq {

namespace {

// Parentless, so that the box is centred on the screen rather than on the window.
void showModalBox(QMessageBox::Icon icon, const QString& text) {
    QMessageBox box(icon, applicationTitleText(), text, QMessageBox::Ok);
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
