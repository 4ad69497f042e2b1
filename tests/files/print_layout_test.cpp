/*
 * Checks how PrintLayout places text on a fake print device. Each piece goes at the current x, the
 * layout wraps a piece at the page width without splitting a surrogate pair, and it starts a new
 * page from the height left. Each test starts one job on FakePrintDevice with chosen metrics and
 * builds the layout over it. It then compares the recorded texts, given as page, x, y and text,
 * and the layout's position.
 */
#include "files/printer.h"
#include "support/fake_printer.h"

#include <gtest/gtest.h>

namespace chisq::test {
namespace {

// Metrics: characters 10 wide, text 20 high (a text line takes 22), character height 23.
class PrintLayoutTest : public ::testing::Test {
  protected:
    // The metrics are set before the job starts, and the layout is built after it, over the open
    // job.
    void start(FakeMetrics metrics = {}) {
        device_.metrics = metrics;
        device_.startJob(u"", u"", nullptr);
        layout_ = std::make_unique<PrintLayout>(device_);
    }
    const std::vector<DrawnText>& texts() const { return device_.jobs.at(0)->texts; }
    int32_t pages() const { return device_.jobs.at(0)->pages; }

    FakePrintDevice device_;
    std::unique_ptr<PrintLayout> layout_;
};

TEST_F(PrintLayoutTest, PiecesFollowEachOtherOnTheLine) {
    start();
    layout_->place(u"ab");
    layout_->place(u"cde");
    EXPECT_EQ(texts(), (std::vector<DrawnText>{{1, 0, 0, u"ab"}, {1, 20, 0, u"cde"}}));
    // At ten per character, ab ends at 20 and cde at 50.
    EXPECT_EQ(layout_->x(), 50);
    EXPECT_EQ(layout_->lineHeight(), 22);
}

TEST_F(PrintLayoutTest, TextLineTakesTextHeightPlusTwoAndEmptyLineTakesCharHeight) {
    start();
    layout_->newLine();
    EXPECT_EQ(layout_->y(), 23);
    layout_->place(u"x");
    layout_->newLine();
    EXPECT_EQ(layout_->y(), 23 + 22);
    layout_->newLine();
    EXPECT_EQ(layout_->y(), 23 + 22 + 23);
    layout_->place(u"y");
    // y grows by 23 for the first empty line, by 22 after x and by 23 more for the next empty
    // line, so y lands at 68.
    EXPECT_EQ(texts(), (std::vector<DrawnText>{{1, 0, 23, u"x"}, {1, 0, 68, u"y"}}));
    EXPECT_EQ(layout_->x(), 10);
}

TEST_F(PrintLayoutTest, EmptyPieceDrawsNothingAndKeepsTheLineEmpty) {
    start();
    layout_->place(u"");
    layout_->newLine();
    EXPECT_TRUE(texts().empty());
    EXPECT_EQ(layout_->y(), 23);
}

TEST_F(PrintLayoutTest, PieceTooWideIsCutAtTheRightEdgeAndContinuesOnTheNextLine) {
    start({.pageWidth = 100});
    layout_->place(u"1234567");
    layout_->place(u"abcdefg"); // 70 + 70 > 100: "abc" ends the line exactly at the edge
    layout_->newLine();
    EXPECT_EQ(texts(), (std::vector<DrawnText>{
                           {1, 0, 0, u"1234567"}, {1, 70, 0, u"abc"}, {1, 0, 22, u"defg"}}));
    EXPECT_EQ(layout_->y(), 44);
}

TEST_F(PrintLayoutTest, PieceLongerThanSeveralLinesIsSplitAsOftenAsNeeded) {
    start({.pageWidth = 40});
    // Four characters fit in 40, so ten go out as 4, 4 and 2, and x ends at 20.
    layout_->place(u"abcdefghij");
    EXPECT_EQ(texts(),
              (std::vector<DrawnText>{{1, 0, 0, u"abcd"}, {1, 0, 22, u"efgh"}, {1, 0, 44, u"ij"}}));
    EXPECT_EQ(layout_->x(), 20);
}

TEST_F(PrintLayoutTest, PieceThatDoesNotFitAtAllStartsOnTheNextLine) {
    start({.pageWidth = 25});
    layout_->place(u"ab");
    layout_->place(u"c"); // 20 + 10 > 25: nothing of it fits behind "ab"
    EXPECT_EQ(texts(), (std::vector<DrawnText>{{1, 0, 0, u"ab"}, {1, 0, 22, u"c"}}));
}

TEST_F(PrintLayoutTest, SurrogatePairIsNeverCut) {
    start({.pageWidth = 15});
    // The pair is kept whole on a line of its own rather than split into its two halves.
    layout_->place(u"a\U0001F600b");
    EXPECT_EQ(texts(), (std::vector<DrawnText>{
                           {1, 0, 0, u"a"}, {1, 0, 22, u"\U0001F600"}, {1, 0, 44, u"b"}}));
}

TEST_F(PrintLayoutTest, PageNarrowerThanOneCharacterStillProgresses) {
    start({.pageWidth = 5});
    // Each line takes at least one character even though none fits, so the layout still advances.
    layout_->place(u"ab");
    EXPECT_EQ(texts(), (std::vector<DrawnText>{{1, 0, 0, u"a"}, {1, 0, 22, u"b"}}));
}

// A page 100 high: a text line breaks the page once y > 100 - 2 * 22 = 56, an empty line (h = 0)
// once y > 100.
TEST_F(PrintLayoutTest, TextLinesBreakThePageWhenBelowPageHeightLessTwiceTheLineHeight) {
    start({.pageHeight = 100});
    // Lines A, B and C end at y 22, 44 and 66; 66 is above 56, so D starts page 2 at the top.
    for (char16_t line : std::u16string_view(u"ABCDE")) {
        layout_->place(std::u16string(1, line));
        layout_->newLine();
    }
    EXPECT_EQ(texts(), (std::vector<DrawnText>{{1, 0, 0, u"A"},
                                               {1, 0, 22, u"B"},
                                               {1, 0, 44, u"C"},
                                               {2, 0, 0, u"D"},
                                               {2, 0, 22, u"E"}}));
}

TEST_F(PrintLayoutTest, EmptyLinesBreakThePageOnlyBeyondThePageHeight) {
    start({.pageHeight = 92});
    for (int i = 0; i < 4; ++i) {
        layout_->newLine();
    }
    // Four empty lines of 23 reach exactly 92.
    EXPECT_EQ(pages(), 1); // y = 92 is not beyond 92
    EXPECT_EQ(layout_->y(), 92);
    layout_->newLine();
    EXPECT_EQ(pages(), 2);
    EXPECT_EQ(layout_->y(), 0);
    layout_->place(u"z");
    EXPECT_EQ(texts(), (std::vector<DrawnText>{{2, 0, 0, u"z"}}));
}

TEST_F(PrintLayoutTest, SplitLineCanBreakThePage) {
    start({.pageWidth = 20, .pageHeight = 70});
    layout_->place(u"abcdef"); // y 22 is not beyond 70 - 2 * 22, y 44 is
    EXPECT_EQ(texts(),
              (std::vector<DrawnText>{{1, 0, 0, u"ab"}, {1, 0, 22, u"cd"}, {2, 0, 0, u"ef"}}));
}

} // namespace
} // namespace chisq::test
