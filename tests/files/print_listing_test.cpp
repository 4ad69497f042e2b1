/*
 * Tests printListing, which turns every data cell of a Grid into an integer count and prints a
 * heading plus each row's counts through a Printer. Each count is a field of 7 characters, aligned
 * right. The fixture gives the Printer a FakePrintDevice and keeps a plain pointer to it, so a
 * test can set metrics, failures or a missing default printer and then read the recorded jobs. The
 * cases cover layout, parsing, conversion errors raised before any job, failures while drawing and
 * at the job's end, progress and cancelling, and refusals. Each failure case checks that the
 * printer is free afterwards.
 */
#include "files/print_listing.h"
#include "files/printer.h"
#include "support/expected_error.h"
#include "support/fake_printer.h"
#include "support/grid_text.h"
#include "support/progress_recorder.h"
#include "table/count_rule.h"

#include <gtest/gtest.h>

namespace chisq::test {
namespace {

// Metrics: characters 10 wide, a text line 22 high, an empty line 23. The heading takes the
// lines at y = 0 and 23 (empty) and 46 ("Data ="); row r's empty line then starts at
// 68 + 45 (r - 1) and its counts at 91 + 45 (r - 1).
class PrintListingTest : public ::testing::Test {
  protected:
    PrintListingTest() {
        auto backend = std::make_unique<FakePrintDevice>();
        // The pointer stays usable because the Printer owns the device for the fixture's whole
        // life.
        backend_ = backend.get();
        printer_ = std::make_unique<Printer>(std::move(backend));
    }

    const JobRecord& job(size_t index = 0) const { return *backend_->jobs.at(index); }

    // The message of the EConvertError that printing raises; empty when it prints.
    std::u16string convertErrorOf(const Grid& grid) {
        // raisedBy runs the call and hands back the EConvertError it raised, if any.
        const auto error = raisedBy<EConvertError>([&] { printListing(grid, *printer_); });
        return error ? error->message() : std::u16string();
    }

    static DrawnText heading() { return {1, 0, 46, u"Data ="}; }

    FakePrintDevice* backend_;
    std::unique_ptr<Printer> printer_;
};

TEST_F(PrintListingTest, TwoRowsOfThreeCountsGiveTwentyOneCharacterLines) {
    // Each field is 7 characters, 70 wide, so fields sit at x 0, 70 and 140; row 2's counts are at
    // 136, which is 91 + 45.
    printListing(gridWithRows({{u"10", u"20", u"30"}, {u"400", u"5", u"6"}}), *printer_);
    ASSERT_EQ(backend_->jobs.size(), 1u);
    EXPECT_EQ(job().texts, (std::vector<DrawnText>{heading(),
                                                   {1, 0, 91, u"     10"},
                                                   {1, 70, 91, u"     20"},
                                                   {1, 140, 91, u"     30"},
                                                   {1, 0, 136, u"    400"},
                                                   {1, 70, 136, u"      5"},
                                                   {1, 140, 136, u"      6"}}));
    // One font change is recorded, to the grid's family at size 16.
    EXPECT_EQ(job().fonts, (std::vector<FontChange>{{u"ＭＳ 明朝", 16, 0}}));
    EXPECT_EQ(job().documentName, u"");
    EXPECT_EQ(job().printer, u"Fake Printer");
    EXPECT_EQ(job().pages, 1);
    EXPECT_EQ(job().state, JobRecord::State::Ended);
    EXPECT_FALSE(printer_->printing());
}

TEST_F(PrintListingTest, NoDataRowsPrintsTheHeadingOnly) {
    Grid grid;
    // Three columns but only the label row, so there are no data rows.
    grid.setColCount(3);
    grid.setRowCount(1);
    printListing(grid, *printer_);
    EXPECT_EQ(job().texts, (std::vector<DrawnText>{heading()}));
    EXPECT_EQ(job().state, JobRecord::State::Ended);
}

// A page so short that every line end starts a new page: the pages count the lines.
TEST_F(PrintListingTest, NoDataColumnsPrintsTwoEmptyLinesPerRow) {
    backend_->metrics.pageHeight = 0;
    printListing(gridWithRows({{}, {}, {}}), *printer_);
    // With every line end starting a page, the two empty heading lines push Data = onto page 3.
    EXPECT_EQ(job().texts, (std::vector<DrawnText>{{3, 0, 0, u"Data ="}}));
    EXPECT_EQ(job().pages, 1 + 3 + 3 * 2);
}

struct PrintedValue {
    std::u16string cell;
    std::u16string field;
};

class PrintedValueTest : public PrintListingTest,
                         public ::testing::WithParamInterface<PrintedValue> {};

TEST_P(PrintedValueTest, PrintsTheCountNotTheCellText) {
    printListing(gridWithRows({{GetParam().cell}}), *printer_);
    EXPECT_EQ(job().texts, (std::vector<DrawnText>{heading(), {1, 0, 91, GetParam().field}}));
}

// Leading spaces are skipped and $ marks hexadecimal, so $1F gives 31 and $FFFFFFFF wraps to -1 as
// a 32-bit count. -1234567 takes 8 characters, more than the field, and is printed without
// padding.
INSTANTIATE_TEST_SUITE_P(Counts, PrintedValueTest,
                         ::testing::Values(PrintedValue{u" 12", u"     12"},
                                           PrintedValue{u"$1F", u"     31"},
                                           PrintedValue{u"-0", u"      0"},
                                           PrintedValue{u"+007", u"      7"},
                                           PrintedValue{u"-1234567", u"-1234567"},
                                           PrintedValue{u"$FFFFFFFF", u"     -1"}));

TEST_F(PrintListingTest, WidestCountsTouchTheirNeighbours) {
    // The 11-character count makes each of the first two fields 110 wide, so the next field starts
    // at x 110 with no gap.
    printListing(gridWithRows({{u"-2147483648", u"-2147483648", u"5"}}), *printer_);
    EXPECT_EQ(job().texts, (std::vector<DrawnText>{heading(),
                                                   {1, 0, 91, u"-2147483648"},
                                                   {1, 110, 91, u"-2147483648"},
                                                   {1, 220, 91, u"      5"}}));
}

TEST_F(PrintListingTest, FieldIsSplitAtTheRightEdgeAndTheRowSeparatorFollowsTheLastPiece) {
    // A page 100 wide holds 10 characters. After the first field at 0, only 3 characters of the
    // second fit at 70, and the rest goes on the next line at 113. Row 2 then starts at 158: that
    // text line ends at 135 and the row's empty line adds 23.
    backend_->metrics.pageWidth = 100;
    printListing(gridWithRows({{u"1", u"2"}, {u"3", u"4"}}), *printer_);
    EXPECT_EQ(job().texts, (std::vector<DrawnText>{heading(),
                                                   {1, 0, 91, u"      1"},
                                                   {1, 70, 91, u"   "},
                                                   {1, 0, 113, u"   2"},
                                                   {1, 0, 158, u"      3"},
                                                   {1, 70, 158, u"   "},
                                                   {1, 0, 180, u"   4"}}));
}

// Page 200 high: after a text line the page breaks once y > 200 - 2 * 22.
TEST_F(PrintListingTest, LongListingContinuesAtTheTopOfTheNextPage) {
    backend_->metrics.pageHeight = 200;
    // Rows 1 and 2 print at 91 and 136. The line end after row 2 leaves y at 158, above 156, so
    // row 3's empty line starts page 2 at 0 and its count follows at 23.
    printListing(gridWithRows({{u"1"}, {u"2"}, {u"3"}, {u"4"}, {u"5"}}), *printer_);
    EXPECT_EQ(job().texts, (std::vector<DrawnText>{heading(),
                                                   {1, 0, 91, u"      1"},
                                                   {1, 0, 136, u"      2"},
                                                   {2, 0, 23, u"      3"},
                                                   {2, 0, 68, u"      4"},
                                                   {2, 0, 113, u"      5"}}));
    EXPECT_EQ(job().pages, 2);
}

TEST_F(PrintListingTest, TwoPrintsAreTwoJobsWithTheSameContent) {
    const Grid grid = gridWithRows({{u"1", u"2"}, {u"3", u"4"}});
    printListing(grid, *printer_);
    printListing(grid, *printer_);
    ASSERT_EQ(backend_->jobs.size(), 2u);
    EXPECT_EQ(job(0).texts, job(1).texts);
    // Five texts: the heading and the four counts.
    EXPECT_EQ(job(0).texts.size(), 5u);
    EXPECT_EQ(job(0).state, JobRecord::State::Ended);
    EXPECT_EQ(job(1).state, JobRecord::State::Ended);
}

struct BadTable {
    Rows rows;
    std::u16string message;
};

class BadCellTest : public PrintListingTest, public ::testing::WithParamInterface<BadTable> {};

TEST_P(BadCellTest, FirstBadCellRaisesItsErrorBeforeAnyJobAndTheNextPrintWorks) {
    Grid grid = gridWithRows(GetParam().rows);
    EXPECT_EQ(convertErrorOf(grid), GetParam().message);
    EXPECT_TRUE(backend_->jobs.empty());
    EXPECT_FALSE(printer_->printing());

    // Every data cell, from column 1 and row 1 on, becomes 1 so that the same grid prints.
    for (int32_t r = 1; r < grid.rowCount(); ++r) {
        for (int32_t c = 1; c < grid.colCount(); ++c) {
            grid.setCell(c, r, u"1");
        }
    }
    printListing(grid, *printer_);
    ASSERT_EQ(backend_->jobs.size(), 1u);
    EXPECT_EQ(job().state, JobRecord::State::Ended);
}

// The message quotes the first bad cell's text. The last two cases show that cells are read row by
// row, left to right: x comes before y in row 1, and y before x in row 2.
INSTANTIATE_TEST_SUITE_P(
    Tables, BadCellTest,
    ::testing::Values(BadTable{{{u""}}, u"'''' は整数ではありません"},
                      BadTable{{{u"1", u" "}}, u"'' '' は整数ではありません"},
                      BadTable{{{u"1", u"2"}, {u"3", u"4"}, {u"5", u"abc"}},
                               u"''abc'' は整数ではありません"},
                      BadTable{{{u"1", u"x"}, {u"y", u"2"}}, u"''x'' は整数ではありません"},
                      BadTable{{{u"1", u"2"}, {u"y", u"x"}}, u"''y'' は整数ではありません"}));

TEST_F(PrintListingTest, FailureWhileDrawingDiscardsTheJobAndTheNextPrintWorks) {
    // The fake fails while drawing a text; the job already started is then aborted rather than
    // ended.
    backend_->failAtText = 2;
    const Grid grid = gridWithRows({{u"1", u"2", u"3"}});
    EXPECT_THROW(printListing(grid, *printer_), Exception);
    ASSERT_EQ(backend_->jobs.size(), 1u);
    EXPECT_EQ(job(0).state, JobRecord::State::Aborted);
    EXPECT_FALSE(printer_->printing());

    printListing(grid, *printer_);
    ASSERT_EQ(backend_->jobs.size(), 2u);
    EXPECT_EQ(job(1).state, JobRecord::State::Ended);
    // Four texts: the heading and three counts.
    EXPECT_EQ(job(1).texts.size(), 4u);
}

// The queue takes the document only when the job ends; a refusal there is the command's failure.
TEST_F(PrintListingTest, DocumentRefusedAtTheEndRaisesThePrinterErrorAndTheNextPrintWorks) {
    backend_->refuseAtEnd = true;
    const Grid grid = gridWithRows({{u"1", u"2"}});
    const auto refusal = raisedBy<EPrinter>([&] { printListing(grid, *printer_); });
    ASSERT_TRUE(refusal) << "a refused document counted as printed";
    EXPECT_EQ(refusal->reason(), EPrinter::Reason::InvalidPrinter);
    EXPECT_FALSE(printer_->printing());

    printListing(grid, *printer_);
    ASSERT_EQ(backend_->jobs.size(), 2u);
    EXPECT_EQ(job(1).state, JobRecord::State::Ended);
    EXPECT_EQ(job(1).texts.size(), 3u);
}

// 50 × 200 counts: reports at 4096, 8192 and 10000 counts, while reading and again while placing.
Grid tableOfCounts() {
    // 200 rows of 50 make 10000 counts, reported at each multiple of 4096 and at the last one.
    Rows rows(200, std::vector<std::u16string>(50, u"3"));
    return gridWithRows(rows);
}

// The waits for the printing system hear of the same reporter: the query for the default printer
// (at the first print of the printer object), starting the job and handing it over.
TEST_F(PrintListingTest, ReportsTheCountsReadThenPlacedAndPrintsTheSameListing) {
    const Grid grid = tableOfCounts();
    ProgressRecorder recorder;
    // The recorder also reaches the waits for the printing system. The second print passes none,
    // so its job records null.
    printListing(grid, *printer_, &recorder);
    EXPECT_EQ(backend_->queryProgress, &recorder);
    printListing(grid, *printer_);
    EXPECT_EQ(job(1).startProgress, nullptr);
    EXPECT_EQ(job(1).endProgress, nullptr);
    const std::vector<std::pair<int64_t, int64_t>> operation{
        {4096, 10000}, {8192, 10000}, {10000, 10000}};
    std::vector<std::pair<int64_t, int64_t>> both = operation;
    both.insert(both.end(), operation.begin(), operation.end());
    // The three reports come once while reading and once while placing, and each of the two
    // operations ends once.
    EXPECT_EQ(recorder.calls, both);
    EXPECT_EQ(recorder.endings, 2);
    ASSERT_EQ(backend_->jobs.size(), 2u);
    EXPECT_EQ(job(1).texts, job(0).texts);
    EXPECT_EQ(job(0).state, JobRecord::State::Ended);
    EXPECT_EQ(job(0).startProgress, &recorder);
    EXPECT_EQ(job(0).endProgress, &recorder);
}

// A cancel while reading starts no job; one while placing, or after the last count was placed,
// discards the job that was started. Either way the printer is free for the next print.
TEST_F(PrintListingTest, CancelStartsNoJobOrDiscardsTheStartedOne) {
    const Grid grid = tableOfCounts();
    const struct {
        size_t call;
        size_t jobs;
    } cases[] = {{1, 0}, {4, 1}, {6, 2}};
    for (const auto& [call, jobs] : cases) {
        ProgressRecorder recorder(call);
        EXPECT_THROW(printListing(grid, *printer_, &recorder), ECancelled);
        ASSERT_EQ(backend_->jobs.size(), jobs) << "cancelled at call " << call;
        if (jobs > 0) {
            EXPECT_EQ(backend_->jobs.back()->state, JobRecord::State::Aborted);
        }
        EXPECT_FALSE(printer_->printing());
        // A cancel while reading ends one operation; a later one ends both.
        EXPECT_EQ(recorder.endings, call <= 3 ? 1 : 2);
    }
    printListing(grid, *printer_);
    EXPECT_EQ(backend_->jobs.back()->state, JobRecord::State::Ended);
}

TEST_F(PrintListingTest, PrintWhileAJobIsOpenIsRefusedAndLeavesThatJobAlone) {
    // beginDoc opens a job directly, so the printer is already printing.
    printer_->beginDoc(u"");
    const auto refusal =
        raisedBy<EPrinter>([&] { printListing(gridWithRows({{u"1"}}), *printer_); });
    ASSERT_TRUE(refusal) << "a second job started";
    EXPECT_EQ(refusal->reason(), EPrinter::Reason::AlreadyPrinting);
    ASSERT_EQ(backend_->jobs.size(), 1u);
    EXPECT_EQ(job().state, JobRecord::State::Open);
    EXPECT_TRUE(job().texts.empty());
    EXPECT_TRUE(printer_->printing());
}

TEST_F(PrintListingTest, NoDefaultPrinterStartsNoJob) {
    // Without a default printer name the print fails before starting a job.
    backend_->defaultName.reset();
    EXPECT_TRUE(raises<EPrinter>([&] { printListing(gridWithRows({{u"1"}}), *printer_); },
                                 {.message = u"デフォルト プリンタが存在しません"}))
        << "a job started without a printer";
    EXPECT_TRUE(backend_->jobs.empty());
    EXPECT_FALSE(printer_->printing());
}

} // namespace
} // namespace chisq::test
