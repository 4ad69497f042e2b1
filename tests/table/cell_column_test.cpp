/*
 * Tests CellColumn, a column of cell texts filled by append, growTo and set and read back with at,
 * and Grid::replaceColumn, which swaps a whole column into a grid. Every test runs over the same
 * texts: empty, short, long, with NULs, a surrogate pair and 300 units. The checks cover round
 * trips, overwrites between any two texts, writes whose source is a view of the column itself, and
 * the limits replaceColumn enforces.
 */
#include "table/cell_column.h"
#include "table/grid.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace chisq {
namespace {

// Both sides of the packing: its alphabet and its seven characters, and texts kept aside.
const std::u16string texts[] = {
    u"",
    u"0",
    u"1234567",
    u"12345678",
    u"-1.5E+3",
    u" ,7",
    u"e",
    u"abc",
    u"行カテゴリー 1",
    std::u16string(u"1\0", 2),
    std::u16string(7, u'\0'),
    u"\U0001F600",
    std::u16string(300, u'9'),
};

TEST(CellColumn, KeepsEveryTextExactlyWhereverItIsWritten) {
    CellColumn column;
    for (const std::u16string& text : texts) {
        column.append(text);
    }
    // The first half of the column comes from append and the second half from set, so the loop
    // below checks both ways of writing.
    column.growTo(2 * std::size(texts), 100);
    for (size_t i = 0; i < std::size(texts); ++i) {
        column.set(std::size(texts) + i, texts[i]);
    }
    for (size_t i = 0; i < 2 * std::size(texts); ++i) {
        // i modulo the count maps the second half back onto the same texts, e.g. with 13 texts
        // index 15 expects texts[2].
        EXPECT_EQ(column.at(i).view(), texts[i % std::size(texts)]) << i;
    }
}

TEST(CellColumn, OverwritesBetweenAnyKindsAndReusesWhatWasKeptAside) {
    for (const std::u16string& before : texts) {
        for (const std::u16string& after : texts) {
            CellColumn column;
            column.growTo(3, 3);
            // The neighbour cell shows that rewriting cell 1 twice leaves the cells beside it
            // alone.
            column.set(0, u"neighbour text");
            column.set(1, before);
            column.set(1, after);
            // Writing `before` again after cell 1 gave it up checks that the column can take a
            // text back in after dropping it.
            column.set(2, before);
            EXPECT_EQ(column.at(0), u"neighbour text");
            EXPECT_EQ(column.at(1).view(), after);
            EXPECT_EQ(column.at(2).view(), before);
        }
    }
}

TEST(CellColumn, WritesFromAViewOfItsOwnCells) {
    CellColumn column;
    column.growTo(40, 40);
    for (size_t i = 0; i < std::size(texts); ++i) {
        column.set(i, texts[i]);
    }
    for (size_t i = 0; i < std::size(texts); ++i) {
        const CellRead own = column.at(i);
        // The source is a view into the column being written, first into the same cell and then
        // into another one.
        column.set(i, own);
        // With at most 13 texts, 39 - i runs from 39 down to 27, so the copies never land on the
        // cells still to be read.
        column.set(39 - i, column.at(i));
        EXPECT_EQ(column.at(i).view(), texts[i]);
        EXPECT_EQ(column.at(39 - i).view(), texts[i]);
    }
}

TEST(GridReplaceColumn, TakesTheColumnAndKeepsTextsTheCountsHide) {
    Grid grid;
    grid.setRowCount(6);
    for (int32_t row = 0; row < 6; ++row) {
        grid.setCell(1, row, u"old " + std::u16string(1, char16_t(u'0' + row)));
    }
    // Rows 3 to 5 are now hidden. A column of three texts fits, and growing back to six rows shows
    // the old texts again below the new ones.
    grid.setRowCount(3);
    CellColumn cells;
    cells.append(u"");
    cells.append(u"12");
    cells.append(u"new text");
    grid.replaceColumn(1, std::move(cells));
    grid.setRowCount(6);
    const std::vector<std::u16string> expected = {u"",      u"12",    u"new text",
                                                  u"old 3", u"old 4", u"old 5"};
    for (int32_t row = 0; row < 6; ++row) {
        EXPECT_EQ(grid.cell(1, row).view(), expected[size_t(row)]) << row;
    }

    CellColumn tooLong;
    for (int i = 0; i < 7; ++i) {
        tooLong.append(u"1");
    }
    // Seven cells are more than the six rows. Column 5 lies past the default five columns 0 to 4.
    EXPECT_THROW(grid.replaceColumn(1, std::move(tooLong)), EInvalidGridOperation);
    EXPECT_THROW(grid.replaceColumn(5, CellColumn()), EInvalidGridOperation);
}

} // namespace
} // namespace chisq
