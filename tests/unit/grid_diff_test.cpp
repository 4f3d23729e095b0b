/*
 * Exercises changedRuns, which compares two screen grids and returns the changed cells as
 * horizontal runs of row, starting column and length. A table drives the first test: an entry
 * edits a copy of a default grid, picks the kind of comparison, and lists the runs expected in row
 * order. The second test passes no earlier grid at all and expects full rows.
 */
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/GridDiff.h"

namespace grulk {

// GoogleTest finds this by argument-dependent lookup when a comparison fails, so it stands in
// grulk and not in the unnamed namespace below.
void PrintTo(const CellRun& run, std::ostream* out) {
    *out << "{row " << run.row << ", column " << run.column << ", length " << run.length << "}";
}

}  // namespace grulk

using namespace grulk;

namespace {

struct DiffCase {
    std::string name;
    std::function<void(Grid&)> change;
    CellChange compared;
    std::vector<CellRun> expected;
};

std::vector<CellRun> everyRowWhole() {
    std::vector<CellRun> runs;
    for (int row = 1; row <= screenRows; ++row) runs.push_back({row, 1, screenColumns});
    return runs;
}

TEST(GridDiffTest, RunsOfChangedCellsRowByRow) {
    const std::vector<DiffCase> cases = {
        {"nothing changed", [](Grid&) {}, CellChange::any, {}},
        {"only the cursor moved",
         [](Grid& grid) {
             // The cursor is not part of the cells, so moving it, even to column 81, one past the
             // last, yields no run.
             grid.cursorRow = 9;
             grid.cursorColumn = 81;
         },
         CellChange::any,
         {}},
        {"one cell", [](Grid& grid) { grid.at(7, 33).code = 'x'; }, CellChange::any, {{7, 33, 1}}},
        {"the first and the last cell",
         [](Grid& grid) {
             grid.at(1, 1).code = 'a';
             grid.at(25, 80).code = 'z';
         },
         CellChange::any,
         {{1, 1, 1}, {25, 80, 1}}},
        {"two runs in a row, a gap between",
         [](Grid& grid) {
             // Column 13 stays unchanged and splits the row: 10 to 12 give length 3, and 14 gives
             // length 1.
             for (const int column : {10, 11, 12, 14}) grid.at(3, column).code = '#';
         },
         CellChange::any,
         {{3, 10, 3}, {3, 14, 1}}},
        {"a run across a row end is cut there",
         [](Grid& grid) {
             for (const int column : {78, 79, 80}) grid.at(4, column).code = '-';
             for (const int column : {1, 2}) grid.at(5, column).code = '-';
         },
         CellChange::any,
         {{4, 78, 3}, {5, 1, 2}}},
        {"colours only",
         [](Grid& grid) {
             // Neighbouring cells join into one run even when a different attribute changed in
             // each.
             grid.at(2, 5).foreground = 14;
             grid.at(2, 6).background = 1;
             grid.at(2, 7).blink = true;
         },
         CellChange::any,
         {{2, 5, 3}}},
        {"colours only, characters compared",
         [](Grid& grid) {
             grid.at(2, 5).foreground = 14;
             grid.at(2, 6).blink = true;
         },
         CellChange::character,
         {}},
        {"a character, characters compared",
         [](Grid& grid) { grid.at(6, 2).code = 'q'; },
         CellChange::character,
         {{6, 2, 1}}},
        {"codes drawn alike, characters compared",  // code 0 shows as a blank
         [](Grid& grid) { grid.at(8, 8).code = 0; },
         CellChange::character,
         {}},
        {"everything",
         [](Grid& grid) {
             grid.cells.fill(Cell{'#', 12, true, 4});
         },
         CellChange::any, everyRowWhole()},
    };
    for (const DiffCase& test : cases) {
        const Grid before;
        // Starting from a copy means that only the edits made by the case can differ.
        Grid after = before;
        test.change(after);
        EXPECT_EQ(changedRuns(before, after, test.compared), test.expected) << test.name;
    }
}

TEST(GridDiffTest, NothingShownYetIsEveryRowWhole) {
    const Grid grid;
    // With nothing to compare against, even a default grid is reported in full, whichever
    // comparison is chosen.
    EXPECT_EQ(changedRuns(std::nullopt, grid), everyRowWhole());
    EXPECT_EQ(changedRuns(std::nullopt, grid, CellChange::character), everyRowWhole());
}

}  // namespace
