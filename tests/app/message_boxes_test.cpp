// The program's two message boxes, the guard around every handler, and the title they carry.

#include "app/application.h"
#include "app/message_boxes.h"
#include "support/window/window_test.h"
#include "textio/errors.h"

#include <QTest>
#include <stdexcept>

namespace {

const QString thisProgramsTitle = chisq::test::windowTestsTitle();

} // namespace

class MessageBoxesTest : public QObject {
    Q_OBJECT

  private slots:
    void applicationTitle_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::newRow("several dots") << "C:/Programs/ABC.Def.EXE"
                                      << "Abc";
        QTest::newRow("no folder") << "ABC.Def.EXE"
                                   << "Abc";
        QTest::newRow("first letter keeps its case") << "/usr/bin/chisq"
                                                     << "chisq";
        QTest::newRow("rest lowered") << "/opt/MiXeD_Case"
                                      << "Mixed_case";
        QTest::newRow("dot in a folder") << "/opt/v1.2/Tool"
                                         << "Tool";
        QTest::newRow("leading dot") << "/home/u/.Hidden"
                                     << "";
        QTest::newRow("Japanese kept") << "/opt/カイ二乗.bin"
                                       << "カイ二乗";
        QTest::newRow("empty") << ""
                               << "";
        // The same under every locale, the C locale included.
        QTest::newRow("accented capitals") << "/opt/ÀÉÎ"
                                           << "Àéî";
        QTest::newRow("Greek and Cyrillic") << "/opt/ΩΣДЖ"
                                            << "Ωσдж";
        QTest::newRow("beyond the first plane") << "/opt/\U00010400\U00010401"
                                                << "\U00010400\U00010429";
    }

    void applicationTitle() {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QCOMPARE(QString::fromStdU16String(chisq::applicationTitle(path.toStdU16String())), title);
    }

    void titleOfThisProgram() { QCOMPARE(chisq::applicationTitleText(), thisProgramsTitle); }

    // The display appends one "." only after a character above ".": letters, digits and
    // Japanese text; a message ending in ".", a space, "!" or ")" is shown as it is.
    void exceptionDisplay_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Japanese") << "現在印刷中です"
                                  << "現在印刷中です.";
        QTest::newRow("full stop") << "Done."
                                   << "Done.";
        QTest::newRow("digit") << "code 5"
                               << "code 5.";
        QTest::newRow("space") << "trailing "
                               << "trailing ";
        QTest::newRow("bracket") << "(see above)"
                                 << "(see above)";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("markup as text") << "<b>bold</b>"
                                        << "<b>bold</b>.";
    }

    void exceptionDisplay() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        SeenMessageBox box;
        ModalWatch watch;
        watch.closeMessageBox(&box);
        chisq::runGuarded([&] { throw chisq::Exception(message.toStdU16String()); });
        QCOMPARE(watch.handled(), 1);
        QCOMPARE(box.text, shown);
        QCOMPARE(box.textFormat, Qt::PlainText);
        QCOMPARE(box.title, thisProgramsTitle);
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.buttons, QStringList{QStringLiteral("OK")});
    }

    // A failure from the standard library is shown the same way rather than ending the program.
    void standardExceptionDisplay() {
        SeenMessageBox box;
        ModalWatch watch;
        watch.closeMessageBox(&box);
        chisq::runGuarded([] { throw std::runtime_error("out of room"); });
        QCOMPARE(watch.handled(), 1);
        QCOMPARE(box.text, QStringLiteral("out of room."));
        QCOMPARE(box.icon, QMessageBox::Critical);
    }

    void handlerWithoutFailureShowsNothing() {
        bool modalShown = false;
        ModalWatch watch;
        watch.watchForAnyModal(&modalShown);
        bool ran = false;
        chisq::runGuarded([&] { ran = true; });
        QVERIFY(ran);
        QVERIFY(!modalShown);
    }

    // The plain box shows its text exactly, with no icon and one default OK button.
    void plainMessage_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("no final stop") << "Error ===>  Cells[1,1] = abc";
        QTest::newRow("trailing spaces") << "Error ===>  Cells[1,2] =  ";
        QTest::newRow("markup") << "<i>x</i>";
    }

    void plainMessage() {
        QFETCH(QString, text);
        SeenMessageBox box;
        ModalWatch watch;
        watch.closeMessageBox(&box);
        chisq::showPlainMessage(text);
        QCOMPARE(watch.handled(), 1);
        QCOMPARE(box.text, text);
        QCOMPARE(box.textFormat, Qt::PlainText);
        QCOMPARE(box.title, thisProgramsTitle);
        QCOMPARE(box.icon, QMessageBox::NoIcon);
        QCOMPARE(box.buttons, QStringList{QStringLiteral("OK")});
        QVERIFY(box.okIsDefault);
        QVERIFY(box.centredOnScreen);
        QVERIFY(box.textShownWhole);
        QVERIFY(!box.textScrolls);
        QVERIFY(box.okOnScreen);
        QCOMPARE(box.accessibleText, text);
    }

    // Both boxes show a long text whole, wrapped inside a box that stays on the screen, also
    // when one word is wider than the screen.
    void longTextShownWhole_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("400 digits")
            << QStringLiteral("Error ===>  Cells[1,1] = ") + QString(400, u'7');
        QTest::newRow("Japanese without spaces") << QStringLiteral("''") + QString(300, u'あ') +
                                                        QStringLiteral("'' は整数ではありません");
        QTest::newRow("many words") << QStringLiteral("word ").repeated(150);
        QTest::newRow("lines") << QStringLiteral("first line\nsecond line\n") + QString(200, u'8');
    }

    void longTextShownWhole() {
        QFETCH(QString, text);
        SeenMessageBox plain;
        SeenMessageBox failure;
        ModalWatch watch;
        watch.closeMessageBox(&plain);
        watch.closeMessageBox(&failure);
        chisq::showPlainMessage(text);
        chisq::runGuarded([&] { throw chisq::Exception(text.toStdU16String()); });
        QCOMPARE(watch.handled(), 2);
        QCOMPARE(plain.text, text);
        QVERIFY(plain.textShownWhole);
        QVERIFY(!plain.textScrolls);
        QVERIFY(plain.centredOnScreen);
        QVERIFY(failure.textShownWhole);
    }

    // A cell text of thousands of digits, named by the calculation: the box is no taller than
    // the screen's free area, its OK button on the screen, and the text scrolls inside it, read
    // whole through the accessibility interface.
    void hugeTextScrolls_data() {
        QTest::addColumn<int>("digits");
        QTest::newRow("8,000 digits") << 8'000;
        QTest::newRow("20,000 digits") << 20'000;
    }

    void hugeTextScrolls() {
        QFETCH(int, digits);
        ScratchDir dir;
        writeBytes(dir / "long.tbl", "1\r\n1\r\n" + std::string(size_t(digits), '7') + "\r\n");
        WindowFixture fixture;
        ModalWatch watch;
        SeenFileDialog load;
        SeenMessageBox box;
        watch.acceptFileDialog(pathIn(dir, "long.tbl"), &load);
        watch.closeMessageBox(&box);
        fixture.click(fixture.window().LoadButton);
        fixture.click(fixture.window().CalcButton);
        QCOMPARE(watch.handled(), 2);
        const QString text = QStringLiteral("Error ===>  Cells[1,1] = ") + QString(digits, u'7');
        QCOMPARE(box.text, text);
        QVERIFY(box.textShownWhole);
        QVERIFY(box.textScrolls);
        QVERIFY(box.okOnScreen);
        QVERIFY(box.centredOnScreen);
        QCOMPARE(box.accessibleText, text);
    }
};

CHISQ_WINDOW_TEST(message_boxes_test, MessageBoxesTest)
#include "message_boxes_test.moc"
