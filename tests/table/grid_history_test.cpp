#include "support/grid_snapshot.h"
#include "support/named_cases.h"
#include "support/recording_observer.h"
#include "table/grid.h"
#include "table/grid_history.h"
#include "table/progress.h"
#include "table/row_column_editing.h"

#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

namespace chisq {
namespace {

using test::GridSnapshot;
using Calls = std::vector<std::string>;

constexpr int32_t labelWidth = 150;
const std::u16string longText(40, u'長');

// Everything the grid holds, the texts its counts hide included: a copy grown far enough to show
// them, beside the grid itself.
struct DeepSnapshot {
    GridSnapshot shown;
    GridSnapshot hidden;

    explicit DeepSnapshot(const Grid& grid) : shown(grid), hidden(grownCopy(grid)) {}
    bool operator==(const DeepSnapshot&) const = default;

    static Grid grownCopy(const Grid& grid) {
        Grid copy = grid;
        copy.setRecorder(nullptr);
        copy.setObserver(nullptr);
        copy.setColCount(12);
        copy.setRowCount(12);
        return copy;
    }
};

void PrintTo(const DeepSnapshot& snapshot, std::ostream* os) {
    test::PrintTo(snapshot.shown, os);
}

// A 6 x 5 grid with widths of its own, long and short texts, labels, current cell (2, 2), and
// texts in a column and a row that the counts hide.
Grid preparedGrid() {
    Grid grid;
    grid.setColCount(7);
    grid.setRowCount(6);
    for (int32_t c = 0; c < 7; ++c) {
        grid.setColWidth(c, 70 + c);
        for (int32_t r = 0; r < 6; ++r) {
            grid.setCell(c, r, (c + r) % 3 == 0 ? longText : std::u16string(1, u'0' + c + r));
        }
    }
    grid.setColCount(6);
    grid.setRowCount(5);
    grid.setColWidth(5, 99);
    grid.setCurrent({2, 2});
    return grid;
}

struct ChangeCase {
    const char* name;
    std::function<void(Grid&)> change;
    CellPos current{2, 2}; // chosen before the step
};

const ChangeCase changeCases[] = {
    {"one cell", [](Grid& g) { g.setCell(3, 1, u"42"); }},
    {"one cell typed key by key",
     [](Grid& g) {
         for (const char16_t* text : {u"4", u"42", u"42a", u""}) {
             g.setCell(2, 2, text);
         }
     }},
    {"long text over a short one", [](Grid& g) { g.setCell(1, 1, longText + u"!"); }},
    {"several cells and a width",
     [](Grid& g) {
         g.setCell(1, 1, u"x");
         g.setColWidth(2, 33);
         g.setCell(4, 3, u"y");
         g.setCell(1, 1, u"z");
     }},
    {"fewer columns", [](Grid& g) { g.setColCount(3); }},
    {"more columns", [](Grid& g) { g.setColCount(8); }},
    {"fewer rows dropping the fixed row", [](Grid& g) { g.setRowCount(1); }},
    {"fewer columns dropping the fixed column", [](Grid& g) { g.setColCount(1); }},
    {"column replaced",
     [](Grid& g) {
         CellColumn cells;
         for (const char16_t* text : {u"a", u"12", u"b"}) {
             cells.append(text);
         }
         g.replaceColumn(3, std::move(cells));
     }},
    {"row added below the current one", [](Grid& g) { addRow(g); }},
    {"column added after the current one", [](Grid& g) { addColumn(g, labelWidth); }},
    {"current row deleted", [](Grid& g) { deleteRow(g); }},
    {"last column deleted", [](Grid& g) { deleteColumn(g); }, {5, 1}},
    {"columns appended over hidden texts", [](Grid& g) { appendColumns(g, 2, labelWidth); }},
    {"a load's changes",
     [](Grid& g) {
         GridBulkUpdate bulk(g);
         g.setColCount(3);
         g.setRowCount(9);
         for (int32_t c = 0; c < 3; ++c) {
             g.setColWidth(c, labelWidth);
         }
         CellColumn cells;
         cells.append(u"5");
         g.replaceColumn(1, std::move(cells));
         g.setCell(0, 8, rowLabel(8));
     }},
};

class GridHistoryChanges : public testing::TestWithParam<ChangeCase> {};

// Undo takes the grid back to what it held before the step, hidden texts and widths included,
// and redo to what it held after; both as often as the user likes.
TEST_P(GridHistoryChanges, UndoAndRedoRestoreEverything) {
    Grid grid = preparedGrid();
    GridHistory history(grid);
    grid.setCurrent(GetParam().current);
    const DeepSnapshot before(grid);
    GetParam().change(grid);
    history.endStep();
    const DeepSnapshot after(grid);
    ASSERT_NE(after, before);

    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(history.canUndo());
        history.undo();
        EXPECT_EQ(DeepSnapshot(grid), before);
        EXPECT_FALSE(history.canUndo());
        ASSERT_TRUE(history.canRedo());
        history.redo();
        EXPECT_EQ(DeepSnapshot(grid), after);
        EXPECT_FALSE(history.canRedo());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, GridHistoryChanges, testing::ValuesIn(changeCases),
                         test::CaseName());

TEST(GridHistory, StepsAreTakenBackInTurnAndTheUsersMovesAreNoStep) {
    Grid grid = preparedGrid();
    GridHistory history(grid);
    grid.setCurrent({1, 1});
    std::vector<DeepSnapshot> states{DeepSnapshot(grid)};
    const std::function<void(Grid&)> steps[] = {
        [](Grid& g) { g.setCell(1, 1, u"7"); }, [](Grid& g) { addRow(g); },
        [](Grid& g) { g.setCell(3, 4, longText + u"?"); }, [](Grid& g) { deleteColumn(g); }};
    for (const auto& step : steps) {
        step(grid);
        history.endStep();
        grid.setCurrent({1, 1});
        states.emplace_back(grid);
    }
    for (size_t i = states.size() - 1; i > 0; --i) {
        history.undo();
        grid.setCurrent({1, 1});
        EXPECT_EQ(DeepSnapshot(grid), states[i - 1]) << "undo to state " << i - 1;
    }
    history.undo();
    EXPECT_EQ(DeepSnapshot(grid), states.front());
    for (size_t i = 1; i < states.size(); ++i) {
        history.redo();
        grid.setCurrent({1, 1});
        EXPECT_EQ(DeepSnapshot(grid), states[i]) << "redo to state " << i;
    }
}

// The current cell goes where the step began, so the user sees what was taken back.
TEST(GridHistory, UndoAndRedoShowTheStepsPlace) {
    Grid grid = preparedGrid();
    GridHistory history(grid);
    grid.setCurrent({4, 3});
    grid.setCell(4, 3, u"9");
    grid.setCurrent({1, 1});
    history.undo();
    EXPECT_EQ(grid.current(), (CellPos{4, 3}));
    grid.setCurrent({1, 1});
    history.redo();
    EXPECT_EQ(grid.current(), (CellPos{4, 3}));
}

TEST(GridHistory, ANewChangeEndsRedo) {
    Grid grid = preparedGrid();
    GridHistory history(grid);
    grid.setCell(1, 1, u"a");
    history.undo();
    ASSERT_TRUE(history.canRedo());
    grid.setCell(2, 1, u"b");
    EXPECT_FALSE(history.canRedo());
    history.redo();
    EXPECT_EQ(std::u16string(grid.cell(1, 1)), u"2");
    EXPECT_EQ(std::u16string(grid.cell(2, 1)), u"b");
}

TEST(GridHistory, ClearForgetsEveryStep) {
    Grid grid = preparedGrid();
    GridHistory history(grid);
    grid.setCell(1, 1, u"a");
    history.endStep();
    grid.setCell(1, 1, u"b");
    history.clear();
    EXPECT_FALSE(history.canUndo());
    history.undo();
    EXPECT_EQ(std::u16string(grid.cell(1, 1)), u"b");
    EXPECT_EQ(history.bytes(), 0u);
}

TEST(GridHistory, ViewHearsOfOneCellAloneAndOfMoreAsAReset) {
    Grid grid = preparedGrid();
    GridHistory history(grid);
    grid.setCurrent({3, 1});
    grid.setCell(3, 1, u"x");
    history.endStep();
    addRow(grid);
    test::RecordingObserver observer;
    grid.setObserver(&observer);
    history.undo();
    EXPECT_EQ(observer.calls, (Calls{"reset"}));
    observer.calls.clear();
    history.undo();
    EXPECT_EQ(observer.calls, (Calls{"cell 3,1"}));
}

struct CommandCase {
    const char* name;
    bool cancelled;
};

const CommandCase commandCases[] = {{"cancelled", true}, {"failed", false}};

class GridHistoryCommands : public testing::TestWithParam<CommandCase> {};

// A cancelled command is taken back and leaves nothing to undo, even where it had restored the
// shown cells itself but not those its counts hide; a command that failed keeps what it changed
// as a step of its own.
TEST_P(GridHistoryCommands, EndedByAnException) {
    Grid grid = preparedGrid();
    GridHistory history(grid);
    grid.setCell(1, 1, u"first");
    const DeepSnapshot before(grid);
    const auto command = [&] {
        appendRows(grid, 1);
        grid.setRowCount(5);
        if (GetParam().cancelled) {
            throw ECancelled();
        }
        throw std::runtime_error("failed");
    };
    EXPECT_ANY_THROW(history.recordCommand(command));
    if (GetParam().cancelled) {
        EXPECT_EQ(DeepSnapshot(grid), before);
    } else {
        EXPECT_NE(DeepSnapshot(grid), before);
        history.undo();
        EXPECT_EQ(DeepSnapshot(grid), before);
    }
    history.undo();
    EXPECT_EQ(std::u16string(grid.cell(1, 1)), u"2");
    EXPECT_FALSE(history.canUndo());
}

INSTANTIATE_TEST_SUITE_P(Cases, GridHistoryCommands, testing::ValuesIn(commandCases),
                         test::CaseName());

// A step that writes a short text over a long one of `units` units, and that long text into the
// next cell.
size_t stepBytes(size_t units) {
    Grid grid;
    GridHistory history(grid);
    grid.setCell(1, 1, std::u16string(units, u'x'));
    history.clear();
    grid.setCell(1, 1, u"1");
    grid.setCell(2, 1, std::u16string(units, u'x'));
    history.endStep();
    return history.bytes();
}

TEST(GridHistoryBudget, TheOldestStepsGo) {
    const size_t big = stepBytes(1000);
    Grid grid;
    grid.setColCount(9);
    GridHistory history(grid, 3 * big + big / 2);
    const std::u16string text(1000, u'x');
    // Step 0 writes a long text, each later step moves it on by a cell.
    grid.setCell(1, 1, text);
    history.endStep();
    for (int32_t col = 1; col <= 5; ++col) {
        grid.setCell(col, 1, u"1");
        grid.setCell(col + 1, 1, text);
        history.endStep();
        EXPECT_LE(history.bytes(), 3 * big + big / 2);
    }
    int undone = 0;
    while (history.canUndo()) {
        history.undo();
        ++undone;
    }
    EXPECT_EQ(undone, 3);
    EXPECT_EQ(std::u16string(grid.cell(3, 1)), text);
    EXPECT_EQ(std::u16string(grid.cell(4, 1)), u"");
}

// A step that alone needs more than the budget is not kept, nor anything before it; the changes
// after it are kept again.
TEST(GridHistoryBudget, AStepLargerThanTheBudgetTakesEverything) {
    Grid grid;
    GridHistory history(grid, stepBytes(1000) / 2);
    grid.setCell(1, 1, u"a");
    history.endStep();
    grid.setCell(2, 1, std::u16string(1000, u'x'));
    history.endStep();
    grid.setCell(2, 1, u"b");
    grid.setCell(3, 1, u"c");
    history.endStep();
    EXPECT_FALSE(history.canUndo());
    EXPECT_EQ(history.bytes(), 0u);
    grid.setCell(4, 1, u"d");
    history.undo();
    EXPECT_EQ(std::u16string(grid.cell(4, 1)), u"");
    EXPECT_EQ(std::u16string(grid.cell(3, 1)), u"c");
    EXPECT_FALSE(history.canUndo());
}

} // namespace
} // namespace chisq
