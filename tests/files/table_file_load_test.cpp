// What the load command makes of a file, and that a refused file changes nothing.

#include "files/table_file.h"
#include "support/build_paths.h"
#include "support/expected_error.h"
#include "support/grid_snapshot.h"
#include "support/grid_text.h"
#include "support/named_cases.h"
#include "support/os_call_log.h"
#include "support/scratch_files.h"
#include "support/worked_example.h"
#include "table/grid.h"
#include "table/row_column_editing.h"
#include "textio/io_errors.h"

#include <gtest/gtest.h>
#include <typeinfo>

namespace chisq {
namespace {

using test::GridSnapshot;
using test::PrintTo;

constexpr int32_t labelWidth = 83;

class LoadTable : public testing::Test {
  protected:
    void load(Grid& grid, const std::string& bytes, const CodePage& codePage) {
        test::writeBytes(dir / "table.tbl", bytes);
        loadTable(grid, test::u16path(dir / "table.tbl"), labelWidth, codePage);
    }
    void load(Grid& grid, const std::string& bytes) { load(grid, bytes, utf8); }

    static Grid startupGrid() {
        Grid grid;
        applyStartupState(grid, 64);
        return grid;
    }

    test::ScratchDir dir;
    const CodePage utf8{"UTF-8"};
};

struct LoadCase {
    const char* name;
    std::string bytes;
    int32_t colCount, rowCount, fixedCols, fixedRows;
    std::vector<std::u16string> cells; // data cells, column by column
};

const LoadCase loadCases[] = {
    {"WrittenByTheSaveCommand",
     "3\r\n2\r\n10\r\n40\r\n20\r\n50\r\n30\r\n60\r\n",
     4,
     3,
     1,
     1,
     {u"10", u"40", u"20", u"50", u"30", u"60"}},
    // The grid's corner alone, with neither a fixed column nor a fixed row.
    {"EmptyFile", "", 1, 1, 0, 0, {}},
    {"OnlyColumnCount", "3\r\n", 4, 1, 1, 0, {}},
    {"MissingCellLinesAreEmpty", "2\r\n2\r\na\r\nb\r\nc\r\n", 3, 3, 1, 1, {u"a", u"b", u"c", u""}},
    // Blank lines and words around the counts are passed over; an empty cell line is a cell.
    {"BlankLinesAndWordsAroundCounts",
     "\r\n \r\n\t2 columns\r\n\r\n\r\n1 row\r\nx\r\n\r\nextra\r\n",
     3,
     2,
     1,
     1,
     {u"x", u""}},
    {"CellLinesAreNotTrimmed",
     "1\r\n2\r\n 12 \t\r\n\xe3\x80\x80\r\n",
     2,
     3,
     1,
     1,
     {u" 12 \t", u"\u3000"}},
    {"LinefeedEndsAndUnendedLastLine", "1\n2\nab\ncd", 2, 3, 1, 1, {u"ab", u"cd"}},
    {"WordsLoadAsCells", "1\r\n1\r\nabc\r\n", 2, 2, 1, 1, {u"abc"}},
    {"HexadecimalCounts", "$2\r\nx1\r\na\r\nb\r\n", 3, 2, 1, 1, {u"a", u"b"}},
    // No data column: the label column becomes ordinary and no cell line is read.
    {"ZeroColumns", "0\r\n2\r\nignored\r\n", 1, 3, 0, 1, {}},
    {"NegativeColumns", "-7\r\n1\r\n", 1, 2, 0, 1, {}},
    {"ZeroRows", "2\r\n0\r\nignored\r\n", 3, 1, 1, 0, {}},
};

class LoadAccepted : public LoadTable, public testing::WithParamInterface<LoadCase> {};

TEST_P(LoadAccepted, GridTakesTheTable) {
    const LoadCase& c = GetParam();
    Grid grid = startupGrid();
    load(grid, c.bytes);
    ASSERT_EQ(grid.colCount(), c.colCount);
    ASSERT_EQ(grid.rowCount(), c.rowCount);
    EXPECT_EQ(grid.fixedCols(), c.fixedCols);
    EXPECT_EQ(grid.fixedRows(), c.fixedRows);
    std::vector<std::u16string> cells;
    for (int32_t col = 1; col < grid.colCount(); ++col) {
        for (int32_t row = 1; row < grid.rowCount(); ++row) {
            cells.emplace_back(grid.cell(col, row));
        }
    }
    EXPECT_EQ(cells, c.cells);
    for (int32_t row = 1; row < grid.rowCount(); ++row) {
        EXPECT_EQ(grid.cell(0, row), rowLabel(row));
    }
    for (int32_t col = 1; col < grid.colCount(); ++col) {
        EXPECT_EQ(grid.cell(col, 0), columnLabel(col));
    }
    for (int32_t col = 0; col < grid.colCount(); ++col) {
        EXPECT_EQ(grid.colWidth(col), labelWidth) << "column " << col;
    }
    EXPECT_EQ(grid.cell(0, 0), u"");
}

INSTANTIATE_TEST_SUITE_P(TableFile, LoadAccepted, testing::ValuesIn(loadCases), test::CaseName());

struct RefusedCase {
    const char* name;
    std::string bytes;
    const std::type_info& error;
    std::u16string message;
};

const std::u16string notANumber = u"入力値が数値ではありません";
const std::u16string gridTooLarge = u"グリッドが大きすぎます";
const std::u16string tableTooLarge = u"表が大きすぎます（データセルは 10000000 個まで）";

const RefusedCase refusedCases[] = {
    {"FirstWordNotANumber", "abc\r\n2\r\n", typeid(EInOutError), notANumber},
    {"SecondWordNotANumber", "2\r\nxyz\r\n", typeid(EInOutError), notANumber},
    {"CountBeyond32Bits", "2\r\n2147483648\r\n", typeid(EInOutError), notANumber},
    {"MoreColumnsThanTheGridTakes", "134217725\r\n1\r\n", typeid(EInvalidGridOperation),
     gridTooLarge},
    // Refused on the column count alone, before the bad second word is read; and the largest
    // count does not wrap round to a small table.
    {"LargestColumnCount", "2147483647\r\nabc\r\n", typeid(EInvalidGridOperation), gridTooLarge},
    {"OneCellTooMany", "10000001\r\n1\r\n", typeid(ETableTooLarge), tableTooLarge},
    {"LargestRowCount", "1\r\n2147483647\r\n", typeid(ETableTooLarge), tableTooLarge},
    {"SquareTooLarge", "4000\r\n4000\r\n", typeid(ETableTooLarge), tableTooLarge},
    // Labels count as cells: no column of data, but ten million and one row labels.
    {"TooManyLabelsOnly", "-1\r\n10000001\r\n", typeid(ETableTooLarge), tableTooLarge},
    {"WidestGridWithoutRows", "134217724\r\n0\r\n", typeid(ETableTooLarge), tableTooLarge},
};

class LoadRefused : public LoadTable, public testing::WithParamInterface<RefusedCase> {};

TEST_P(LoadRefused, GridStaysExactlyAsItWas) {
    const RefusedCase& c = GetParam();
    Grid grid = test::gridWithRows({{u"1", u"2", u"3"}, {u"4", u"5", u"6"}}, 90);
    grid.setCurrent({2, 2});
    const GridSnapshot before(grid);
    EXPECT_TRUE(test::raises<Exception>([&] { load(grid, c.bytes); },
                                        {.message = c.message, .type = &c.error}));
    EXPECT_EQ(GridSnapshot(grid), before);
}

INSTANTIATE_TEST_SUITE_P(TableFile, LoadRefused, testing::ValuesIn(refusedCases), test::CaseName());

TEST_F(LoadTable, MissingFileIsCode2AndChangesNothing) {
    Grid grid = startupGrid();
    const GridSnapshot before(grid);
    EXPECT_TRUE(test::raises<EInOutError>(
        [&] { loadTable(grid, test::u16path(dir / "none.tbl"), labelWidth, utf8); },
        {.code = io_code::fileNotFound}));
    EXPECT_EQ(GridSnapshot(grid), before);
}

// A file that fails part-way, while its cells are read or when it is closed, changes nothing:
// the grid takes a table only once the whole file has been read.
struct OsFailureCase {
    const char* name;
    const char* call;
    int skip;
};

const OsFailureCase osFailureCases[] = {
    {"ReadFailsAmongTheCells", "read", 1},
    {"CloseFails", "close", 0},
};

class LoadOsFailure : public LoadTable, public testing::WithParamInterface<OsFailureCase> {};

TEST_P(LoadOsFailure, GridUnchanged) {
    // About 200,000 bytes: the cells go on past the first block.
    std::string bytes = "200\r\n200\r\n";
    for (int i = 0; i < 40000; ++i) {
        bytes += std::to_string(i % 1000) + "\r\n";
    }
    test::writeBytes(dir / "table.tbl", bytes);
    Grid grid = test::gridWithRows({{u"1", u"2"}}, 90);
    const GridSnapshot before(grid);
    test::OsCallLog log;
    log.fail(GetParam().call, EIO, GetParam().skip);
    EXPECT_THROW(loadTable(grid, test::u16path(dir / "table.tbl"), labelWidth, utf8), EInOutError);
    EXPECT_EQ(GridSnapshot(grid), before);
}

INSTANTIATE_TEST_SUITE_P(TableFile, LoadOsFailure, testing::ValuesIn(osFailureCases),
                         test::CaseName());

// A larger table loaded over a smaller one, and back: every visible cell is the file's.
TEST_F(LoadTable, LoadOverLoadShowsOnlyTheNewTable) {
    Grid grid = startupGrid();
    load(grid, "2\r\n2\r\na\r\nb\r\nc\r\nd\r\n");
    load(grid, "1\r\n1\r\nz\r\n");
    EXPECT_EQ(grid.colCount(), 2);
    EXPECT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(grid.cell(1, 1), u"z");
}

// The load writes only the cells its counts show; as with any write, the grid keeps the texts the
// smaller counts hide, and they come back with the counts.
TEST_F(LoadTable, TextsHiddenByASmallerTableComeBackWithTheCounts) {
    Grid grid = startupGrid();
    load(grid, "2\r\n3\r\na\r\nb\r\nlong text b\r\nc\r\nd\r\ne\r\n");
    load(grid, "1\r\n1\r\nz\r\n");
    grid.setColCount(3);
    grid.setRowCount(4);
    const std::u16string expected[2][3] = {{u"z", u"b", u"long text b"}, {u"c", u"d", u"e"}};
    for (int32_t c = 1; c <= 2; ++c) {
        for (int32_t r = 1; r <= 3; ++r) {
            EXPECT_EQ(grid.cell(c, r).view(), expected[c - 1][r - 1]) << c << "," << r;
        }
    }
}

TEST_F(LoadTable, TextInTheCodePage) {
    Grid grid = startupGrid();
    load(grid, "2\r\n1\r\n\x83\x4a\x83\x65\r\n\xe3\x82\xab\r\n", CodePage("CP932"));
    EXPECT_EQ(grid.cell(1, 1), u"カテ");
    load(grid, "2\r\n1\r\n\x83\x4a\x83\x65\r\n\xe3\x82\xab\r\n", utf8);
    EXPECT_EQ(grid.cell(2, 1), u"カ");
}

class RoundTrip : public LoadTable, public testing::WithParamInterface<const char*> {};

TEST_P(RoundTrip, SaveThenLoadGivesTheSameTable) {
    const CodePage codePage(GetParam());
    const Grid original = test::gridWithRows(
        {{u"12", u"-3", u"$1F", u"カテゴリー"}, {u"0", u"abc def", u"1.5", u"x"}}, labelWidth);
    saveTable(original, test::u16path(dir / "table.tbl"), codePage);
    Grid loaded = startupGrid();
    loadTable(loaded, test::u16path(dir / "table.tbl"), labelWidth, codePage);
    EXPECT_EQ(GridSnapshot(loaded).cells, GridSnapshot(original).cells);
    EXPECT_EQ(GridSnapshot(loaded).widths, GridSnapshot(original).widths);
}

INSTANTIATE_TEST_SUITE_P(TableFile, RoundTrip, testing::Values("UTF-8", "CP932"),
                         [](const auto& info) { return info.index == 0 ? "Utf8" : "Cp932"; });

TEST_F(LoadTable, WorkedExampleFile) {
    const std::filesystem::path examples = test::examplesDir;
    Grid grid = startupGrid();
    loadTable(grid, test::u16path(examples / "worked.tbl"), labelWidth, utf8);
    const GridSnapshot expected(test::gridWithRows(test::workedRows, labelWidth));
    EXPECT_EQ(GridSnapshot(grid).cells, expected.cells);
}

} // namespace
} // namespace chisq
