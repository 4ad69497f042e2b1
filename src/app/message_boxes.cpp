#include "app/message_boxes.h"

#include "app/application.h"
#include "table/progress.h"
#include "textio/errors.h"
#include "textio/utf.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QTextLayout>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <exception>

namespace chisq {

namespace {

// A box's text, wrapped between words where it can and anywhere where it must: a cell text of
// hundreds of digits is one word, which the box's own label would cut off at the screen's edge.
class WrappedText : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text)

  public:
    WrappedText(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
        setObjectName(QStringLiteral("wrappedText"));
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    QString text() const { return text_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return laidOut(width).height; }

    // As wide as the longest line, up to half the screen.
    QSize sizeHint() const override {
        const int limit = screen()->availableGeometry().width() / 2;
        const int width = std::min(laidOut(QWIDGETSIZE_MAX).width, limit);
        return {width, heightForWidth(width)};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QTextLayout layout(shownText(), font());
        layOut(layout, width());
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        layout.draw(&painter, QPointF(0, 0));
    }

  private:
    struct Extent {
        int width = 0;
        int height = 0;
    };

    // Line ends in the text start new lines.
    QString shownText() const {
        QString shown = text_;
        shown.replace(u'\n', QChar::LineSeparator);
        return shown;
    }

    static Extent layOut(QTextLayout& layout, int width) {
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        qreal top = 0;
        qreal widest = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, top));
            top += line.height();
            widest = std::max(widest, line.naturalTextWidth());
        }
        layout.endLayout();
        return {int(std::ceil(widest)), int(std::ceil(top))};
    }

    Extent laidOut(int width) const {
        QTextLayout layout(shownText(), font());
        return layOut(layout, width);
    }

    QString text_;
};

// Owned by the active window, so that this window is active again, with the focus where it was,
// when the box closes; but placed in the middle of the screen rather than over the window.
class ScreenCentredBox : public QMessageBox {
  public:
    ScreenCentredBox(Icon icon, const QString& title, const QString& text, QWidget* owner)
        : QMessageBox(icon, title, text, QMessageBox::Ok, owner) {
        showTextWrapped();
    }

  protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        move(screen()->availableGeometry().center() - rect().center());
    }

  private:
    // The box's own label gives its place in the layout to the wrapped text; the box sizes itself
    // to it.
    void showTextWrapped() {
        auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        if (label == nullptr) {
            return;
        }
        auto* wrapped = new WrappedText(text(), this);
        if (layout()->replaceWidget(label, wrapped) == nullptr) {
            delete wrapped;
            return;
        }
        // The box still keeps the label (it copies the text from it on Ctrl+C), so it stays.
        label->hide();
    }
};

void showModalBox(QMessageBox::Icon icon, const QString& text) {
    ScreenCentredBox box(icon, applicationTitleText(), text, QApplication::activeWindow());
    box.setDefaultButton(QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace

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

void runGuarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const ECancelled&) {
        // The user stopped the command; nothing changed, and there is nothing to tell.
    } catch (const Exception& error) {
        showExceptionMessage(error);
    } catch (const std::exception& error) {
        showExceptionMessage(Exception(utf8ToUtf16(error.what())));
    }
}

} // namespace chisq

#include "message_boxes.moc"
