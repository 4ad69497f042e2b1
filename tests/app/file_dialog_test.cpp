// The file dialogs take every name typed into their name field: after the offered name has been
// deleted, typing another listed file's name confirms that file with Enter.

#include "app/file_dialog.h"
#include "support/window/window_test.h"

#include <QTest>

namespace {

// Two table files; the first in the listing is the one the dialog offers.
struct TwoTables {
    TwoTables() {
        chisq::test::writeBytes(dir / "a.tbl", "1\r\n1\r\n111\r\n");
        chisq::test::writeBytes(dir / "b.tbl", "1\r\n1\r\n222\r\n");
    }
    ScratchDir dir;
};

} // namespace

class FileDialogTest : public QObject {
    Q_OBJECT

  private slots:
    void loadAnotherFileByName() {
        TwoTables files;
        WindowFixture fixture;
        fixture.window().OpenDialog1->FileName = pathIn(files.dir, "a.tbl");
        SeenFileDialog dialog;
        bool confirmable = false;
        ModalWatch watch;
        watch.retypeFileName(QStringLiteral("b.tbl"), &dialog, &confirmable);
        fixture.click(fixture.window().LoadButton);
        QCOMPARE(watch.handled(), 1);
        QCOMPARE(dialog.offeredFile, pathIn(files.dir, "a.tbl"));
        QVERIFY(confirmable);
        QCOMPARE(fixture.window().OpenDialog1->FileName, pathIn(files.dir, "b.tbl"));
        QCOMPARE(fixture.column(1), QStringList{QStringLiteral("222")});
    }

    void saveOverAnotherFileByName() {
        TwoTables files;
        WindowFixture fixture;
        fixture.enterCell(1, 1, QStringLiteral("333"));
        fixture.window().SaveDialog1->FileName = pathIn(files.dir, "a.tbl");
        SeenFileDialog dialog;
        bool confirmable = false;
        ModalWatch watch;
        watch.retypeFileName(QStringLiteral("b.tbl"), &dialog, &confirmable);
        fixture.click(fixture.window().SaveButton);
        QCOMPARE(watch.handled(), 1);
        QCOMPARE(dialog.offeredFile, pathIn(files.dir, "a.tbl"));
        QVERIFY(confirmable);
        QCOMPARE(readBytes(files.dir / "b.tbl"), std::string("1\r\n1\r\n333\r\n"));
        QCOMPARE(readBytes(files.dir / "a.tbl"), std::string("1\r\n1\r\n111\r\n"));
    }

    // A new name, and the offered name typed again, are taken as well.
    void newAndOfferedNames_data() {
        QTest::addColumn<QString>("typed");
        QTest::newRow("new file") << "c.tbl";
        QTest::newRow("offered file again") << "a.tbl";
    }

    void newAndOfferedNames() {
        QFETCH(QString, typed);
        TwoTables files;
        WindowFixture fixture;
        fixture.enterCell(1, 1, QStringLiteral("444"));
        fixture.window().SaveDialog1->FileName = pathIn(files.dir, "a.tbl");
        SeenFileDialog dialog;
        bool confirmable = false;
        ModalWatch watch;
        watch.retypeFileName(typed, &dialog, &confirmable);
        fixture.click(fixture.window().SaveButton);
        QVERIFY(confirmable);
        QCOMPARE(readBytes(files.dir / typed.toStdString()), std::string("1\r\n1\r\n444\r\n"));
    }
};

CHISQ_WINDOW_TEST(file_dialog_test, FileDialogTest)
#include "file_dialog_test.moc"
