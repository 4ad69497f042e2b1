// The grid shaded by the residuals: the menu's check item turns it on and off, each data cell's
// background is read back from the rendered grid, the shades follow an edit, a table without
// residuals shows none and says why, and every shade keeps the counts readable.

#include "app/grid_view.h"
#include "app/residual_colours.h"
#include "support/window/window_test.h"

#include <QLabel>
#include <QTest>
#include <algorithm>
#include <cmath>

namespace {

using chisq::ResidualShade;

const QString shadingItem = QStringLiteral("残差で色分け(&R)");

// Chooses the shading item from the grid's menu, opened with Shift+F10.
void toggleShading(WindowFixture& fixture) {
    QStringList items;
    ModalWatch watch;
    watch.chooseMenuItem(Qt::Key_R, &items);
    fixture.pressKey(Qt::Key_F10, Qt::ShiftModifier);
    QTRY_COMPARE(watch.handled(), 1);
    QCOMPARE(items.last(), shadingItem);
}

// The colour the grid shows inside data cell (col, row), away from its text and focus frame.
QColor shownColour(chisq::GridView* grid, int32_t col, int32_t row) {
    const QModelIndex index = grid->gridModel().indexOf(CellPos{col, row});
    grid->scrollTo(index);
    const QRect cell = grid->visualRect(index);
    const QImage shown = grid->viewport()->grab().toImage();
    return shown.pixelColor(cell.right() - 4, cell.bottom() - 4);
}

QColor colourOf(ResidualShade shade, chisq::GridView* grid) {
    return chisq::residualColour(shade, grid->palette().color(QPalette::Base));
}

double luminance(const QColor& colour) {
    const auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

double contrast(const QColor& a, const QColor& b) {
    const double x = luminance(a);
    const double y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

} // namespace

class ResidualShadingTest : public QObject {
    Q_OBJECT

  private slots:
    // The worked example: residuals +-2.07 in the first column (above the expected count in the
    // first row, below in the second), within +-2 elsewhere.
    void shadesFollowTheResidualsAndAnEdit() {
        WindowFixture fixture;
        fixture.enterTable({{"5", "3", "2"}, {"1", "4", "6"}});
        fixture.clickCell(2, 2);
        chisq::GridView* grid = fixture.window().StringGrid1;
        const QColor base = shownColour(grid, 1, 1);
        toggleShading(fixture);
        QVERIFY(grid->residualShading());
        QTRY_COMPARE(shownColour(grid, 1, 1), colourOf(ResidualShade::Above, grid));
        QCOMPARE(shownColour(grid, 1, 2), colourOf(ResidualShade::Below, grid));
        QCOMPARE(shownColour(grid, 3, 1), base);
        auto* legend = fixture.window().findChild<QWidget*>(QStringLiteral("residualLegend"));
        QVERIFY(legend != nullptr && legend->isVisible());
        QVERIFY(legend->findChild<QLabel*>(QStringLiteral("shadingReason"))->isHidden());

        // 60 in place of 6: the third column now lies far above its expected count in the
        // second row, and the first column's cells come back within +-2.
        fixture.enterCell(3, 2, QStringLiteral("60"));
        QTRY_COMPARE(shownColour(grid, 3, 2), colourOf(ResidualShade::StronglyAbove, grid));
        QCOMPARE(shownColour(grid, 3, 1), colourOf(ResidualShade::StronglyBelow, grid));

        toggleShading(fixture);
        QVERIFY(!grid->residualShading());
        QTRY_COMPARE(shownColour(grid, 3, 2), base);
        QVERIFY(legend->isHidden());
    }

    // No shade anywhere, and one line that says why.
    void tableWithoutResidualsSaysWhy_data() {
        QTest::addColumn<QStringList>("row1");
        QTest::addColumn<QStringList>("row2");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not a count")
            << QStringList{"5", "x"} << QStringList{"1", "4"}
            << QStringLiteral("Cells[2,1] が度数ではないため、色分けしていません");
        QTest::newRow("negative") << QStringList{"5", "3"} << QStringList{"-1", "4"}
                                  << QStringLiteral(
                                         "Cells[1,2] が負の度数のため、色分けしていません");
        QTest::newRow("zero total")
            << QStringList{"0", "3"} << QStringList{"0", "4"}
            << QStringLiteral("合計が 0 の行か列があるため、色分けしていません");
    }

    void tableWithoutResidualsSaysWhy() {
        QFETCH(QStringList, row1);
        QFETCH(QStringList, row2);
        QFETCH(QString, reason);
        WindowFixture fixture;
        fixture.enterTable({row1, row2});
        fixture.clickCell(1, 1);
        chisq::GridView* grid = fixture.window().StringGrid1;
        const QColor base = shownColour(grid, 2, 2);
        toggleShading(fixture);
        auto* shown = fixture.window().findChild<QLabel*>(QStringLiteral("shadingReason"));
        QTRY_VERIFY(shown->isVisible());
        QCOMPARE(shown->text(), reason);
        for (int32_t col = 1; col <= 2; ++col) {
            for (int32_t row = 1; row <= 2; ++row) {
                if (CellPos{col, row} != CellPos{1, 1}) {
                    QCOMPARE(shownColour(grid, col, row), base);
                }
            }
        }
    }

    // Counts stay readable on every shade: a contrast of 4.5:1 or more with the text.
    void everyShadeKeepsTheTextReadable() {
        WindowFixture fixture;
        chisq::GridView* grid = fixture.window().StringGrid1;
        const QColor text = grid->palette().color(QPalette::Text);
        for (const ResidualShade shade : {ResidualShade::StronglyBelow, ResidualShade::Below,
                                          ResidualShade::Above, ResidualShade::StronglyAbove}) {
            QVERIFY2(contrast(text, colourOf(shade, grid)) >= 4.5,
                     qPrintable(colourOf(shade, grid).name()));
            QVERIFY(colourOf(shade, grid) != grid->palette().color(QPalette::Base));
        }
    }
};

CHISQ_WINDOW_TEST(residual_shading_test, ResidualShadingTest)
#include "residual_shading_test.moc"
