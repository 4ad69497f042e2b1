/*
 * Checks that rowLabel and columnLabel put one space and the plain decimal number after their
 * fixed word, with no padding even at nine digits, and that blankCell is a single U+0020.
 */
#include "support/grid_text.h"
#include "table/row_column_editing.h"

#include <gtest/gtest.h>

namespace chisq {
namespace {

using test::utf8;

TEST(Labels, NumberFollowsTheWordAndOneSpaceUnpadded) {
    const struct {
        int32_t n;
        std::string row;
        std::string column;
    } cases[] = {
        {1, "行カテゴリー 1", "列カテゴリー 1"},
        {10, "行カテゴリー 10", "列カテゴリー 10"},
        {123456789, "行カテゴリー 123456789", "列カテゴリー 123456789"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8(rowLabel(c.n)), c.row);
        EXPECT_EQ(utf8(columnLabel(c.n)), c.column);
    }
}

TEST(Labels, BlankCellIsOneSpace) {
    EXPECT_EQ(blankCell, std::u16string_view(u"\u0020"));
}

} // namespace
} // namespace chisq
