// What start-up sets on the application object: the title that a taskbar shows, and Qt's own
// texts in Japanese.

#include "app/application.h"
#include "app/message_boxes.h"
#include "support/window/window_test.h"

#include <QApplication>
#include <QProcess>
#include <QTest>
#include <QTimer>

namespace {

const QString thisProgramsTitle = QStringLiteral("application_test");

// The name the X server holds for a window: what a taskbar or window list shows.
QString windowManagerName(const QWidget& window) {
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window.winId()),
                                          QStringLiteral("_NET_WM_NAME")});
    xprop.waitForFinished();
    return QString::fromUtf8(xprop.readAllStandardOutput());
}

} // namespace

class ApplicationStartTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { chisq::prepareApplication(*qApp); }

    void titleIsTheDisplayName() {
        QCOMPARE(QGuiApplication::applicationDisplayName(), thisProgramsTitle);
        QCOMPARE(QGuiApplication::applicationDisplayName(), chisq::applicationTitleText());
    }

    // On an X desktop the window's name carries the title; the window's own caption stays.
    void taskbarShowsTheTitle() {
        if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
            QSKIP("only an X server holds window names");
        }
        WindowFixture fixture;
        QCOMPARE(fixture.window().windowTitle(), QStringLiteral("Form1"));
        const QString name = windowManagerName(fixture.window());
        QVERIFY2(name.contains(QStringLiteral("Form1")) && name.contains(thisProgramsTitle),
                 qPrintable(name));
    }

    void fileDialogsReadInJapanese_data() {
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("acceptButton");
        QTest::newRow("open") << false << "開く(&O)";
        QTest::newRow("save") << true << "保存(&S)";
    }

    void fileDialogsReadInJapanese() {
        QFETCH(bool, save);
        QFETCH(QString, acceptButton);
        WindowFixture fixture;
        SeenFileDialog dialog;
        ModalWatch watch;
        watch.cancelFileDialog(&dialog);
        fixture.click(save ? fixture.window().SaveButton : fixture.window().LoadButton);
        QCOMPARE(watch.handled(), 1);
        QVERIFY2(dialog.buttons.contains(acceptButton), qPrintable(dialog.buttons.join(u'|')));
        QVERIFY2(dialog.buttons.contains(QStringLiteral("キャンセル")),
                 qPrintable(dialog.buttons.join(u'|')));
        QCOMPARE(dialog.fileNameLabel, QStringLiteral("ファイル名(&N):"));
    }

    // The program's main loop, run as main() runs it, ends with exit code 0 once the window
    // closes, whether by its exit button or by the window's close box.
    void closingTheWindowEndsTheProgram_data() {
        QTest::addColumn<bool>("exitButton");
        QTest::newRow("exit button") << true;
        QTest::newRow("close box") << false;
    }

    void closingTheWindowEndsTheProgram() {
        QFETCH(bool, exitButton);
        WindowFixture fixture;
        QTimer::singleShot(0, &fixture.window(), [&fixture, exitButton] {
            if (exitButton) {
                fixture.click(fixture.window().ExitButton);
            } else {
                fixture.window().close();
            }
        });
        // A loop that the window leaves running ends here, with a code of its own.
        QTimer stalled;
        stalled.setSingleShot(true);
        QObject::connect(&stalled, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        stalled.start(30'000);
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(!fixture.window().isVisible());
    }

    // The message boxes keep their one "OK" button.
    void messageBoxButtonStaysOk() {
        SeenMessageBox box;
        ModalWatch watch;
        watch.closeMessageBox(&box);
        chisq::showPlainMessage(QStringLiteral("Error ===>  Cells[1,1] = x"));
        QCOMPARE(box.buttons, QStringList{QStringLiteral("OK")});
        QCOMPARE(box.title, thisProgramsTitle);
    }
};

QTEST_MAIN(ApplicationStartTest)
#include "application_test.moc"
