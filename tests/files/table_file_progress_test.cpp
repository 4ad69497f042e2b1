// Progress and cancellation of the save and load commands: a cancelled load leaves the grid as it
// was, a cancelled save leaves an existing file with its bytes.

#include "files/table_file.h"
#include "support/grid_snapshot.h"
#include "support/grid_text.h"
#include "support/progress_recorder.h"
#include "support/scratch_files.h"
#include "table/grid.h"

#include <gtest/gtest.h>

namespace chisq {
namespace {

// Passed both to the fixture grid and to every loadTable call.
constexpr int32_t labelWidth = 77;

// A table file of cols x rows cells, each holding its own index.
std::string tableBytes(int32_t cols, int32_t rows) {
    // The column count and the row count come first, each on its own CRLF line; tableBytes(2, 1)
    // is "2\r\n1\r\n0\r\n1\r\n".
    std::string bytes = std::to_string(cols) + "\r\n" + std::to_string(rows) + "\r\n";
    // Cell i holds the text of i, so with 120 × 100 cells the last one holds 11999, which the load
    // test finds at the far corner.
    for (int32_t i = 0; i < cols * rows; ++i) {
        bytes += std::to_string(i) + "\r\n";
    }
    return bytes;
}

class TableFileProgress : public testing::Test {
  protected:
    static constexpr int32_t cols = 120;
    static constexpr int32_t rows = 100;
    // 120 × 100 = 12000, reported as the pair (12000, 12000) by the last progress call of a
    // complete load or save.
    static constexpr int64_t cells = int64_t(cols) * rows;

    std::u16string name() const { return test::u16path(dir / "table.tbl"); }

    test::ScratchDir dir;
    const CodePage utf8{"UTF-8"};
    // Its small content differs from any table loaded here, so a cancelled load that touched it
    // would show in the snapshot.
    Grid grid = test::gridWithRows({{u"5", u"3"}, {u"x", u" "}}, labelWidth);
};

TEST_F(TableFileProgress, LoadReportsToTheTotalAndLoadsAll) {
    test::writeBytes(dir / "table.tbl", tableBytes(cols, rows));
    test::ProgressRecorder recorder;
    loadTable(grid, name(), labelWidth, utf8, &recorder);
    ASSERT_FALSE(recorder.calls.empty());
    EXPECT_EQ(recorder.calls.back(), std::make_pair(cells, cells));
    // The loaded grid has one column and one row more than the file's counts, and data cells are
    // addressed from 1, so cell(cols, rows) is the last one.
    EXPECT_EQ(grid.colCount(), cols + 1);
    EXPECT_EQ(grid.rowCount(), rows + 1);
    EXPECT_EQ(grid.cell(cols, rows), u"11999");
}

TEST_F(TableFileProgress, CancelledLoadLeavesTheGridAsItWas) {
    test::writeBytes(dir / "table.tbl", tableBytes(cols, rows));
    grid.setCurrent({2, 2});
    const test::GridSnapshot before(grid);
    // The first call comes part-way through the cells, the last after every one was read.
    for (const size_t call : {size_t(1), size_t(3)}) {
        test::ProgressRecorder recorder(call);
        // A recorder built with a number cancels at that call, and loadTable must then end with
        // ECancelled.
        EXPECT_THROW(loadTable(grid, name(), labelWidth, utf8, &recorder), ECancelled);
        EXPECT_EQ(test::GridSnapshot(grid), before) << "cancelled at call " << call;
    }
}

TEST_F(TableFileProgress, SaveReportsToTheTotalAndWritesTheSameBytes) {
    const Grid big = test::gridWithRows(
        test::Rows(size_t(rows), std::vector<std::u16string>(size_t(cols), u" 42 ")));
    // A save without a recorder gives the bytes that the reporting save must match.
    saveTable(big, name(), utf8);
    const std::string plain = test::readBytes(dir / "table.tbl");
    test::ProgressRecorder recorder;
    saveTable(big, name(), utf8, &recorder);
    EXPECT_EQ(test::readBytes(dir / "table.tbl"), plain);
    ASSERT_FALSE(recorder.calls.empty());
    EXPECT_EQ(recorder.calls.back(), std::make_pair(cells, cells));
}

TEST_F(TableFileProgress, CancelledSaveKeepsTheOldFileAndLeavesNoOtherFile) {
    const Grid big = test::gridWithRows(
        test::Rows(size_t(rows), std::vector<std::u16string>(size_t(cols), u"7")));
    // "2\r\n1\r\n0\r\n1\r\n", a small file that the big grid's bytes cannot be mistaken for.
    const std::string old = tableBytes(2, 1);
    for (const size_t call : {size_t(1), size_t(3)}) {
        // Rewritten on each pass so both cancellation points start from the same old file.
        test::writeBytes(dir / "table.tbl", old);
        test::ProgressRecorder recorder(call);
        EXPECT_THROW(saveTable(big, name(), utf8, &recorder), ECancelled);
        EXPECT_EQ(test::readBytes(dir / "table.tbl"), old) << "cancelled at call " << call;
        // Only the target is left, so no partly written file outlives the cancellation.
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"table.tbl"});
    }
}

TEST_F(TableFileProgress, CancelledSaveOfANewFileLeavesNothing) {
    const Grid big = test::gridWithRows(
        test::Rows(size_t(rows), std::vector<std::u16string>(size_t(cols), u"7")));
    test::ProgressRecorder recorder(1);
    EXPECT_THROW(saveTable(big, name(), utf8, &recorder), ECancelled);
    // Cancelled at the first call, the save creates no file at all.
    EXPECT_TRUE(dir.entries().empty());
}

} // namespace
} // namespace chisq
