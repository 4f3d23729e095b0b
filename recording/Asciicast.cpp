/*
 * Turns the screens of a replay into asciicast lines, each event holding what changed since the
 * screen kept in last_. The time must be set before the screen it belongs to is presented, since
 * present stamps its event with seconds_.
 */
#include "recording/Asciicast.h"

#include <algorithm>
#include <vector>

#include "console/Cp437.h"
#include "console/GridDiff.h"

namespace grulk {

namespace {

std::string moveTo(int row, int column) { return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H"; }

std::string rowSequence(const Grid& grid, int row) {
    std::string text = moveTo(row, 1);
    for (int column = 1; column <= screenColumns; ++column) {
        const Cell& cell = grid.at(row, column);
        // Each row opens with its own look, so it can be drawn alone.
        if (column == 1 || !sameLook(cell, grid.at(row, column - 1))) text += cellLook(cell);
        text += utf8Encode(cp437ToUnicode(cell.code));
    }
    return text;
}

}  // namespace

std::string asciicastTheme() {
    std::string palette[16];
    // DOS and ANSI number the colours differently, so each goes to the slot its ansi number names.
    for (const DosColour& colour : dosColours) palette[colour.ansi] = colour.rgb;
    std::string joined;
    for (const std::string& colour : palette) joined += (joined.empty() ? "" : ":") + colour;
    return std::string(R"({"fg": ")") + dosColours[playColour].rgb + R"(", "bg": ")" + dosColours[playBackground].rgb +
           R"(", "palette": ")" + joined + R"("})";
}

AsciicastWriter::AsciicastWriter(std::FILE* out) : out_(out) {
    std::fprintf(out_, "{\"version\": 2, \"width\": %d, \"height\": %d, \"theme\": %s}\n", screenColumns, screenRows,
                 asciicastTheme().c_str());
}

void AsciicastWriter::present(const Grid& grid) {
    const std::vector<CellRun> runs = changedRuns(last_, grid);
    // A cursor that moved alone still gives an event.
    if (last_ && runs.empty() && last_->cursorRow == grid.cursorRow && last_->cursorColumn == grid.cursorColumn) return;
    std::string text = last_ ? "" : "\x1b[0m\x1b[2J";
    int written = 0;  // the last row written: a row with runs is written whole, once
    for (const CellRun& run : runs) {
        if (run.row == written) continue;
        text += rowSequence(grid, run.row);
        written = run.row;
    }
    // A cursor past the last column is placed on it.
    text += "\x1b[0m" + moveTo(grid.cursorRow, std::min(grid.cursorColumn, screenColumns));
    last_ = grid;
    std::fprintf(out_, "[%.6f, \"o\", %s]\n", seconds_, jsonString(text).c_str());
}

// An earlier time is ignored: event times never go back.
void AsciicastWriter::waitUntil(double recordedSeconds) { seconds_ = std::max(seconds_, recordedSeconds); }

}  // namespace grulk
