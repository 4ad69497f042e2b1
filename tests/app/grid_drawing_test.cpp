// How the grid looks, read from its pixels: texts 2 pixels in from the left and top of their
// cells, left-aligned in labels and cells alike; the focused cell not highlighted but framed,
// whatever gave the grid the focus; the room beyond the last label in the grid's colour.

#include "app/grid_view.h"
#include "support/window/window_test.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QTest>

namespace {

QImage shotOf(QWidget* widget, const QRect& area) {
    return widget->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
}

// A cell as the grid should draw it: its colour, and its text from 2 pixels in, cut at its
// edge.
QImage expectedCell(QSize size, const QFont& font, const QColor& background, const QColor& ink,
                    const QString& text) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(background);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(QPoint(2, 2 + QFontMetrics(font).ascent()), text);
    painter.end();
    return image;
}

// Compares the inside of two cell pictures, leaving out a border of `margin` pixels where a
// focus frame may be drawn.
void compareInside(const QImage& shown, const QImage& expected, int margin) {
    QCOMPARE(shown.size(), expected.size());
    const QRect inside =
        QRect(QPoint(0, 0), shown.size()).adjusted(margin, margin, -margin, -margin);
    QCOMPARE(shown.copy(inside), expected.copy(inside));
}

QColor colourOf(const QWidget* widget, QPalette::ColorRole role) {
    return widget->palette().color(QPalette::Active, role);
}

// Whether a frame is drawn along every edge of a cell picture: on each side, at least every
// other place along it has a pixel of another colour than the cell's own within its outer 2
// pixels.
bool framed(const QImage& cell, const QColor& background) {
    const auto marked = [&](int x, int y) { return cell.pixelColor(x, y) != background; };
    const int w = cell.width();
    const int h = cell.height();
    int top = 0, bottom = 0, left = 0, right = 0;
    for (int x = 0; x < w; ++x) {
        top += marked(x, 0) || marked(x, 1);
        bottom += marked(x, h - 1) || marked(x, h - 2);
    }
    for (int y = 0; y < h; ++y) {
        left += marked(0, y) || marked(1, y);
        right += marked(w - 1, y) || marked(w - 2, y);
    }
    const auto most = [](int count, int length) { return count * 10 >= length * 4; };
    return most(top, w) && most(bottom, w) && most(left, h) && most(right, h);
}

} // namespace

class GridDrawingTest : public QObject {
    Q_OBJECT

  private slots:
    // The focused cell of the focused grid shows as it is; once the focus has gone to a button,
    // the selected cell is highlighted.
    void focusedCellIsNotHighlighted() {
        WindowFixture fixture;
        fixture.enterCell(1, 1, QStringLiteral("42"));
        fixture.clickCell(1, 1);
        chisq::GridView* grid = fixture.window().StringGrid1;
        QVERIFY(grid->hasFocus());
        const QRect cell = grid->visualRect(grid->currentIndex());
        compareInside(shotOf(grid->viewport(), cell),
                      expectedCell(cell.size(), grid->font(), colourOf(grid, QPalette::Base),
                                   colourOf(grid, QPalette::Text), QStringLiteral("42")),
                      2);
        fixture.pressKey(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), fixture.window().AddButton);
        compareInside(shotOf(grid->viewport(), cell),
                      expectedCell(cell.size(), grid->font(), colourOf(grid, QPalette::Highlight),
                                   colourOf(grid, QPalette::HighlightedText), QStringLiteral("42")),
                      0);
    }

    // The current cell of the focused grid has its focus frame however the grid got the focus:
    // at start-up, by a click on a cell after a button had the focus, and by the Tab key.
    void focusedCellIsFramed_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("start-up") << "start-up";
        QTest::newRow("click") << "click";
        QTest::newRow("tab") << "tab";
    }

    void focusedCellIsFramed() {
        QFETCH(QString, how);
        WindowFixture fixture;
        chisq::GridView* grid = fixture.window().StringGrid1;
        if (how != QStringLiteral("start-up")) {
            fixture.click(fixture.window().AddButton);
            QCOMPARE(QApplication::focusWidget(), fixture.window().AddButton);
            if (how == QStringLiteral("click")) {
                fixture.clickCell(1, 2);
            } else {
                fixture.pressKey(Qt::Key_Backtab, Qt::ShiftModifier);
            }
        }
        QVERIFY(grid->hasFocus());
        const QRect cell = grid->visualRect(grid->currentIndex());
        const QImage shown = shotOf(grid->viewport(), cell);
        const QColor base = colourOf(grid, QPalette::Base);
        compareInside(shown,
                      expectedCell(cell.size(), grid->font(), base, colourOf(grid, QPalette::Text),
                                   QString()),
                      1);
        QVERIFY(framed(shown, base));
        // The other cell (the start-up grid has only one) has none.
        const QModelIndex other =
            grid->currentIndex().siblingAtRow(grid->currentIndex().row() == 0 ? 1 : 0);
        if (other.isValid()) {
            QVERIFY(!framed(shotOf(grid->viewport(), grid->visualRect(other)), base));
        }
    }

    // Labels are drawn like cells, in the button face colour: the column label left-aligned as
    // the row label is.
    void labelsStartTwoPixelsIn() {
        WindowFixture fixture;
        chisq::GridView* grid = fixture.window().StringGrid1;
        const int width = grid->labelColumnWidth();
        for (QHeaderView* header : {grid->horizontalHeader(), grid->verticalHeader()}) {
            const QString label = header->orientation() == Qt::Horizontal
                                      ? QStringLiteral("列カテゴリー 1")
                                      : QStringLiteral("行カテゴリー 1");
            const QRect cell(header->sectionViewportPosition(0), 0, width, 24);
            const QRect shown = header->orientation() == Qt::Horizontal ? cell : cell.transposed();
            compareInside(shotOf(header->viewport(), QRect(shown.topLeft(), QSize(width, 24))),
                          expectedCell(QSize(width, 24), grid->font(),
                                       colourOf(header, QPalette::Button),
                                       colourOf(header, QPalette::ButtonText), label),
                          0);
        }
    }

    // Row labels 100 to 999 have the three digits that the label column's width was measured
    // for; they are drawn from 2 pixels in, as far as the column holds them.
    void threeDigitRowLabels() {
        WindowFixture fixture;
        ScratchDir dir;
        std::string table = "1\r\n999\r\n";
        for (int row = 1; row <= 999; ++row) {
            table += "0\r\n";
        }
        writeBytes(dir / "rows.txt", table);
        ModalWatch watch;
        SeenFileDialog dialog;
        watch.acceptFileDialog(pathIn(dir, "rows.txt"), &dialog);
        fixture.click(fixture.window().LoadButton);
        QCOMPARE(watch.handled(), 1);
        fixture.clickCell(1, 1);
        fixture.pressKey(Qt::Key_End, Qt::ControlModifier);
        chisq::GridView* grid = fixture.window().StringGrid1;
        QCOMPARE(grid->grid().current(), (CellPos{1, 999}));
        QHeaderView* rows = grid->verticalHeader();
        const int width = grid->labelColumnWidth();
        for (int row : {998, 999}) {
            const int top = rows->sectionViewportPosition(row - 1);
            QVERIFY(top >= 0);
            compareInside(shotOf(rows->viewport(), QRect(0, top, width, 24)),
                          expectedCell(QSize(width, 24), grid->font(),
                                       colourOf(rows, QPalette::Button),
                                       colourOf(rows, QPalette::ButtonText),
                                       QStringLiteral("行カテゴリー %1").arg(row)),
                          0);
        }
    }

    // Beyond the last label, where the grid has no cells, the label row and column show the
    // grid's own colour, not the labels' button face.
    void roomBeyondTheLabelsHasTheGridsColour() {
        WindowFixture fixture;
        chisq::GridView* grid = fixture.window().StringGrid1;
        const QColor gridColour = colourOf(grid, QPalette::Base);
        for (QHeaderView* header : {grid->horizontalHeader(), grid->verticalHeader()}) {
            const int end = header->length();
            const QRect room = header->orientation() == Qt::Horizontal
                                   ? QRect(end, 0, header->width() - end, header->height())
                                   : QRect(0, end, header->width(), header->height() - end);
            QVERIFY(room.width() > 50 || room.height() > 50);
            const QImage shown = shotOf(header->viewport(), room);
            QImage expected(room.size(), QImage::Format_RGB32);
            expected.fill(gridColour);
            QCOMPARE(shown, expected);
        }
    }
};

CHISQ_WINDOW_TEST(grid_drawing_test, GridDrawingTest)
#include "grid_drawing_test.moc"
