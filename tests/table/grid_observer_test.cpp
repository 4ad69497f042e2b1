/*
 * Checks which reports a Grid sends to its observer for each kind of change. Each table case
 * applies one change to the grid the parameterized test prepares, and lists in order the strings a
 * RecordingObserver must collect. An unchanged value, a refused move or a refused count gives no
 * report. Changes made while a GridBulkUpdate is alive collapse into one "reset". A second test
 * reads the grid from inside the callbacks to show that each report comes after the new value is
 * stored.
 */
#include "support/grid_text.h"
#include "support/named_cases.h"
#include "support/recording_observer.h"
#include "table/grid.h"

#include <functional>
#include <gtest/gtest.h>

namespace chisq {
namespace {

using Calls = std::vector<std::string>;

// One change and the exact sequence of observer calls it must produce; an empty list means the
// change must be silent.
struct ObserverCase {
    const char* name;
    std::function<void(Grid&)> change;
    Calls calls;
};

// Each change is made to the 5 x 5 grid with current cell (3, 3) and "x" in cell (2, 2).
const ObserverCase observerCases[] = {
    {"new text", [](Grid& g) { g.setCell(2, 1, u"7"); }, {"cell 2,1"}},
    {"same text", [](Grid& g) { g.setCell(2, 2, u"x"); }, {}},
    {"empty into an unwritten cell", [](Grid& g) { g.setCell(4, 4, u""); }, {}},
    {"width", [](Grid& g) { g.setColWidth(1, 80); }, {"width 1"}},
    {"same width", [](Grid& g) { g.setColWidth(1, 64); }, {}},
    {"current cell",
     [](Grid& g) {
         // A move to another cell is reported once, as "current".
         g.setCurrent({1, 2});
     },
     {"current"}},
    {"same current cell",
     [](Grid& g) {
         g.setCurrent({3, 3});
     },
     {}},
    {"refused current cell",
     [](Grid& g) {
         // (0, 0) is refused as a current cell, and a refused move must not be reported either.
         g.setCurrent({0, 0});
     },
     {}},
    {"more rows", [](Grid& g) { g.setRowCount(8); }, {"counts"}},
    {"same rows", [](Grid& g) { g.setRowCount(5); }, {}},
    {"fewer columns keeping the current cell", [](Grid& g) { g.setColCount(4); }, {"counts"}},
    {"fewer columns moving the current cell",
     [](Grid& g) { g.setColCount(3); },
     {"counts", "current"}},
    {"fixed row dropped", [](Grid& g) { g.setRowCount(1); }, {"counts", "current"}},
    {"refused column count", [](Grid& g) { EXPECT_ANY_THROW(g.setColCount(INT32_MAX)); }, {}},
    {"bulk update",
     [](Grid& g) {
         // While the bulk update lives, the count, cell, width and current-cell changes are all
         // held back and reported as a single "reset"; the empty case below expects that reset
         // even when nothing changed.
         GridBulkUpdate bulk(g);
         g.setColCount(9);
         g.setCell(8, 1, u"1");
         g.setColWidth(8, 10);
         g.setCurrent({8, 1});
     },
     {"reset"}},
    {"empty bulk update", [](Grid& g) { GridBulkUpdate bulk(g); }, {"reset"}},
    {"nested bulk updates",
     [](Grid& g) {
         GridBulkUpdate outer(g);
         {
             // The inner update ending does not report; only the outer one ends the bulk state, so
             // the setCell after it is still covered by the single reset.
             GridBulkUpdate inner(g);
             g.setCell(1, 1, u"1");
         }
         g.setCell(1, 2, u"2");
     },
     {"reset"}},
    {"bulk update left by an exception",
     [](Grid& g) {
         try {
             GridBulkUpdate bulk(g);
             g.setCell(1, 1, u"1");
             // This count throws EInvalidGridOperation, and the destructor of bulk still ends the
             // bulk update during unwinding, so the later setCell is reported on its own as "cell
             // 1,2".
             g.setColCount(INT32_MAX);
         } catch (const EInvalidGridOperation&) {
         }
         g.setCell(1, 2, u"2");
     },
     {"reset", "cell 1,2"}},
    {"unmatched end",
     [](Grid& g) {
         // An end without a matching begin must not leave later changes unreported: the setCell
         // still gives "cell 1,1".
         g.endBulkUpdate();
         g.setCell(1, 1, u"1");
     },
     {"cell 1,1"}},
};

// Lets gtest name a failing case by its name field.
void PrintTo(const ObserverCase& c, std::ostream* out) {
    *out << c.name;
}

class GridObserverCalls : public testing::TestWithParam<ObserverCase> {};

TEST_P(GridObserverCalls, ReportsEachRealChangeOnce) {
    Grid grid;
    // The set-up changes are made before the observer is attached, so none of them is recorded.
    grid.setCurrent({3, 3});
    grid.setCell(2, 2, u"x");
    test::RecordingObserver observer;
    grid.setObserver(&observer);

    GetParam().change(grid);

    EXPECT_EQ(observer.calls, GetParam().calls);
}

INSTANTIATE_TEST_SUITE_P(Cases, GridObserverCalls, testing::ValuesIn(observerCases),
                         test::CaseName());

TEST(GridObserver, ReportsAreMadeAfterTheChange) {
    Grid grid;
    // Records what the grid holds at the moment of each report; seeing "new" and "9" shows the
    // cell text and the row count were already stored when the observer was called.
    struct Checker : test::RecordingObserver {
        Grid* grid = nullptr;
        void cellChanged(int32_t col, int32_t row) override {
            calls.push_back(test::utf8(grid->cell(col, row)));
        }
        void countsChanged() override { calls.push_back(std::to_string(grid->rowCount())); }
    } checker;
    checker.grid = &grid;
    grid.setObserver(&checker);
    grid.setCell(1, 1, u"new");
    grid.setRowCount(9);
    EXPECT_EQ(checker.calls, (Calls{"new", "9"}));
}

} // namespace
} // namespace chisq
