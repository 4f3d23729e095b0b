// What changed between two grids: the runs of changed cells, row by row, in
// reading order. Every display of the grid (the terminal, the page, the
// asciicast, the screen writer) draws from these runs.
#pragma once

#include <optional>
#include <vector>

#include "console/Platform.h"

namespace grulk {

// Cells `column` to `column + length - 1` of `row` (1-based); a run never
// passes the row's end.
struct CellRun {
    int row;
    int column;
    int length;
    bool operator==(const CellRun&) const = default;
};

enum class CellChange {
    any,        // the character, the colours or the blinking
    character,  // only the character shown: codes drawn alike count as one
};

// The runs of cells in which `next` differs from `shown`; every row whole
// when nothing is shown yet. The cursor is not compared.
std::vector<CellRun> changedRuns(const std::optional<Grid>& shown, const Grid& next,
                                 CellChange change = CellChange::any);

}  // namespace grulk
