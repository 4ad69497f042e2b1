/*
 * Tests CellText, one cell's text, across texts on both sides of the seven-unit inline limit, with
 * NULs, surrogate pairs and 70,000 units. The tests check that construction, copy, assign, move
 * and self-assignment keep every unit exactly. They also check that a source is left as it was, or
 * left empty after a move.
 */
#include "support/grid_text.h"
#include "table/cell_text.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>

namespace chisq {
namespace {

using test::utf8;

// Both sides of the inline limit of seven units, NULs, surrogate pairs and a long text.
const std::u16string texts[] = {
    u"",
    u"1",
    u"1234567",
    u"12345678",
    u"行カテゴリー 1",
    std::u16string(u"a\0b", 3),
    std::u16string(7, u'\0'),
    u"\U0001F600\U0001F600\U0001F600\U0001F600",
    std::u16string(70'000, u'x'),
};

TEST(CellText, KeepsEveryTextExactly) {
    for (const std::u16string& text : texts) {
        // The size identifies the failing text, since the texts themselves may not print readably.
        SCOPED_TRACE(text.size());
        const CellText cell(text);
        EXPECT_EQ(cell.view(), text);
        const CellText copy(cell);
        EXPECT_EQ(copy.view(), text);
        // Reading the original again after the copy shows that copying leaves it untouched.
        EXPECT_EQ(cell.view(), text);
    }
}

TEST(CellText, DefaultIsEmpty) {
    EXPECT_EQ(CellText().view(), u"");
}

TEST(CellText, AssignsBetweenAnySizes) {
    for (const std::u16string& before : texts) {
        for (const std::u16string& after : texts) {
            CellText cell(before);
            cell.assign(after);
            EXPECT_EQ(cell.view(), after) << before.size() << " -> " << after.size();
        }
    }
}

TEST(CellText, AssignsFromAViewOfItsOwnText) {
    for (const std::u16string& text : texts) {
        CellText cell(text);
        // The argument views the cell's own storage, so assign must read it before it overwrites
        // it.
        cell.assign(cell.view());
        EXPECT_EQ(cell.view(), text);
        // Assigns the cell its own second half, e.g. "12345678" becomes "5678", which crosses from
        // a long text to an inline one.
        cell.assign(cell.view().substr(cell.view().size() / 2));
        EXPECT_EQ(cell.view(), std::u16string_view(text).substr(text.size() / 2));
    }
}

TEST(CellText, MoveLeavesTheSourceEmpty) {
    for (const std::u16string& text : texts) {
        CellText source(text);
        CellText moved(std::move(source));
        EXPECT_EQ(moved.view(), text);
        // The moved-from object is read on purpose, and it must be empty.
        EXPECT_EQ(source.view(), u""); // NOLINT(bugprone-use-after-move)

        CellText target(u"previous long text");
        target = std::move(moved);
        EXPECT_EQ(target.view(), text);
        EXPECT_EQ(moved.view(), u""); // NOLINT(bugprone-use-after-move)
    }
}

TEST(CellText, CopyAssignmentIncludingItself) {
    for (const std::u16string& text : texts) {
        CellText cell(text);
        CellText other(u"x");
        other = cell;
        EXPECT_EQ(other.view(), text);
        CellText& alias = cell;
        // Self-copy through a reference, and then self-move, must both keep the text.
        cell = alias;
        EXPECT_EQ(cell.view(), text);
        cell = std::move(alias);
        EXPECT_EQ(cell.view(), text);
    }
}

} // namespace
} // namespace chisq
