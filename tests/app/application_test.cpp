// What start-up sets on the application object: the title that names the program to the desktop
// and captions its message boxes while the window and the dialogs keep their own captions, and
// Qt's own texts in Japanese.

#include "app/application.h"
#include "app/message_boxes.h"
#include "support/window/window_test.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QTimer>

namespace {

// A copy of this program under another name checks its captions with the title that name
// gives.
QString expectedTitle() {
    const QString title = qEnvironmentVariable("CHISQ_EXPECTED_TITLE");
    return title.isEmpty() ? chisq::test::windowTestsTitle() : title;
}

// On an X server the window's names are exactly its caption: nothing is appended to them.
void checkXNames(const chisq::test::XWindowNames& names, const QString& caption) {
    if (!chisq::test::onXServer()) {
        return;
    }
    QCOMPARE(names.wmName, caption);
    QCOMPARE(names.netWmName, caption);
}

} // namespace

class ApplicationStartTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { chisq::prepareApplication(*qApp); }

    // The title is the program's name to the desktop: the class of its windows.
    void titleNamesTheProgram() {
        QCOMPARE(chisq::applicationTitleText(), expectedTitle());
        QCOMPARE(QCoreApplication::applicationName(), expectedTitle());
        WindowFixture fixture;
        QCOMPARE(fixture.window().windowTitle(), QStringLiteral("Form1"));
        checkXNames(chisq::test::xWindowNamesOf(fixture.window()), QStringLiteral("Form1"));
        if (chisq::test::onXServer()) {
            QCOMPARE(chisq::test::xWindowNamesOf(fixture.window()).wmClass.value(1),
                     expectedTitle());
        }
    }

    // Message boxes carry the title; each file dialog exactly the title its command sets.
    void captionsOfBoxesAndDialogs_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("caption");
        QTest::newRow("bad cell") << "calculation with a bad cell" << expectedTitle();
        QTest::newRow("report dialog")
            << "calculation" << QStringLiteral("計算結果の出力用ファイル");
        QTest::newRow("save dialog") << "save" << QStringLiteral("ファイル名");
        QTest::newRow("load dialog") << "load" << QStringLiteral("ファイル名");
    }

    void captionsOfBoxesAndDialogs() {
        QFETCH(QString, command);
        QFETCH(QString, caption);
        WindowFixture fixture;
        TForm1& window = fixture.window();
        ModalWatch watch;
        QString shownCaption;
        chisq::test::XWindowNames xNames;
        if (command == QStringLiteral("calculation with a bad cell")) {
            SeenMessageBox box;
            watch.closeMessageBox(&box);
            fixture.click(window.CalcButton);
            shownCaption = box.title;
            xNames = box.xNames;
        } else {
            fixture.enterCell(1, 1, QStringLiteral("5"));
            SeenFileDialog dialog;
            watch.cancelFileDialog(&dialog);
            fixture.click(command == QStringLiteral("save")   ? window.SaveButton
                          : command == QStringLiteral("load") ? window.LoadButton
                                                              : window.CalcButton);
            shownCaption = dialog.title;
            xNames = dialog.xNames;
        }
        QCOMPARE(watch.handled(), 1);
        QCOMPARE(shownCaption, caption);
        checkXNames(xNames, caption);
    }

    // A copy named ABC.Def.EXE captions its message boxes "Abc" and its window "Form1".
    void renamedCopy() {
        if (!qEnvironmentVariableIsEmpty("CHISQ_EXPECTED_TITLE")) {
            QSKIP("this is the renamed copy");
        }
        ScratchDir dir;
        const QString copy = pathIn(dir, "ABC.Def.EXE");
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), copy));
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("CHISQ_EXPECTED_TITLE"), QStringLiteral("Abc"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(copy,
                    {QStringLiteral("application_test"), QStringLiteral("titleNamesTheProgram"),
                     QStringLiteral("captionsOfBoxesAndDialogs")});
        QVERIFY(child.waitForFinished(120'000));
        const QByteArray output = child.readAll();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 output.constData());
        QVERIFY2(
            output.contains("PASS   : ApplicationStartTest::captionsOfBoxesAndDialogs(bad cell)"),
            output.constData());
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
        QCOMPARE(box.title, expectedTitle());
    }
};

CHISQ_WINDOW_TEST(application_test, ApplicationStartTest)
#include "application_test.moc"
