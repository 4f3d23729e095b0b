/*
 * Compares two grids cell by cell and joins neighbouring changes into runs, so a display can
 * redraw just those.
 */
#include "console/GridDiff.h"

#include "console/Cp437.h"

namespace grulk {

namespace {

bool differs(const Cell& before, const Cell& after, CellChange change) {
    // Compared as Unicode, so a change of colour alone does not count.
    if (change == CellChange::character) return cp437ToUnicode(before.code) != cp437ToUnicode(after.code);
    return before != after;
}

}  // namespace

std::vector<CellRun> changedRuns(const std::optional<Grid>& shown, const Grid& next, CellChange change) {
    std::vector<CellRun> runs;
    for (int row = 1; row <= screenRows; ++row) {
        if (!shown) {
            runs.push_back({row, 1, screenColumns});
            continue;
        }
        for (int column = 1; column <= screenColumns; ++column) {
            if (!differs(shown->at(row, column), next.at(row, column), change)) continue;
            // A run grows while the next changed cell touches its end: changes in columns 3, 4 and
            // 6 give runs 3-4 and 6.
            const bool extends =
                !runs.empty() && runs.back().row == row && runs.back().column + runs.back().length == column;
            if (extends) ++runs.back().length;
            else runs.push_back({row, column, 1});
        }
    }
    return runs;
}

}  // namespace grulk
