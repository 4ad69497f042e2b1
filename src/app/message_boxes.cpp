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
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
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
        // Screen readers read the painted text by this name.
        setAccessibleName(text);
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

// The wrapped text, scrolling inside a view no taller than the box may make it: a text of
// thousands of digits would otherwise make the box taller than the screen, its OK button out of
// reach. Until the box sets a limit, the view is as tall as the text.
class ScrolledText : public QScrollArea {
  public:
    ScrolledText(const QString& text, QWidget* parent)
        : QScrollArea(parent), text_(new WrappedText(text, this)) {
        setObjectName(QStringLiteral("scrolledText"));
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setWidgetResizable(true);
        setWidget(text_);
        // The box's face shows through, as behind a label.
        viewport()->setAutoFillBackground(false);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    void limitHeight(int limit) {
        limit_ = std::max(limit, 0);
        updateGeometry();
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        return std::min(text_->heightForWidth(width), limit_);
    }

    // Room for the scroll bar beside the text once the text scrolls.
    QSize sizeHint() const override {
        const QSize text = text_->sizeHint();
        if (text.height() <= limit_) {
            return text;
        }
        return {text.width() + verticalScrollBar()->sizeHint().width(), limit_};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

  private:
    WrappedText* text_;
    int limit_ = QWIDGETSIZE_MAX;
};

// Owned by the active window, so that this window is active again, with the focus where it was,
// when the box closes; but placed in the middle of the screen rather than over the window, and
// never taller than the screen's free area.
class ScreenCentredBox : public QMessageBox {
  public:
    ScreenCentredBox(Icon icon, const QString& title, const QString& text, StandardButtons buttons,
                     QWidget* owner)
        : QMessageBox(icon, title, text, buttons, owner) {
        showTextWrapped();
    }

  protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        fitOnScreen();
    }

    // The window manager's frame is known once the box is on the screen and active; it is fitted
    // again with it.
    bool event(QEvent* event) override {
        const bool handled = QMessageBox::event(event);
        if (event->type() == QEvent::WindowActivate) {
            fitOnScreen();
        }
        return handled;
    }

  private:
    // The box's own label gives its place in the layout to the wrapped text; the box sizes itself
    // to it.
    void showTextWrapped() {
        auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        if (label == nullptr) {
            return;
        }
        auto* scrolled = new ScrolledText(text(), this);
        if (layout()->replaceWidget(label, scrolled) == nullptr) {
            delete scrolled;
            return;
        }
        text_ = scrolled;
        // The box still keeps the label (it copies the text from it on Ctrl+C), so it stays.
        label->hide();
    }

    // A box taller than the screen's free area, frame included, gives up the difference from
    // the height of its text's view; then it goes to the middle of the screen.
    void fitOnScreen() {
        const QRect room = screen()->availableGeometry();
        const int frameHeight = frameGeometry().height() - height();
        const int excess = height() + frameHeight - room.height();
        if (text_ != nullptr && excess > 0) {
            layout()->activate();
            text_->limitHeight(text_->height() - excess);
            setFixedSize(width(), height() - excess);
        }
        move(room.center() - QRect(QPoint(), frameGeometry().size()).center());
    }

    ScrolledText* text_ = nullptr;
};

QMessageBox::StandardButton showModalBox(QMessageBox::Icon icon, const QString& text,
                                         QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton defaultButton) {
    ScreenCentredBox box(icon, applicationTitleText(), text, buttons, QApplication::activeWindow());
    box.setDefaultButton(defaultButton);
    box.setTextFormat(Qt::PlainText);
    return QMessageBox::StandardButton(box.exec());
}

} // namespace

void showPlainMessage(const QString& text) {
    showModalBox(QMessageBox::NoIcon, text, QMessageBox::Ok, QMessageBox::Ok);
}

// The program has no undo: a change that cannot be taken back waits for Yes, and Enter alone
// does not give it.
bool askBeforeChange(const QString& question) {
    return showModalBox(QMessageBox::Question, question, QMessageBox::Yes | QMessageBox::No,
                        QMessageBox::No) == QMessageBox::Yes;
}

void showExceptionMessage(const Exception& error) {
    // A drag that was under way when the command failed must not keep the mouse.
    if (QWidget* grabber = QWidget::mouseGrabber()) {
        grabber->releaseMouse();
    }
    showModalBox(QMessageBox::Critical, QString::fromStdU16String(displayText(error)),
                 QMessageBox::Ok, QMessageBox::Ok);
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

void runCommand(const std::function<void()>& handler) {
    static bool commandRunning = false;
    if (commandRunning) {
        return;
    }
    const QScopedValueRollback running(commandRunning, true);
    runGuarded(handler);
}

} // namespace chisq

#include "message_boxes.moc"
