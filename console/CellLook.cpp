/*
 * Turns a cell's DOS colours into a terminal sequence.
 */
#include "console/CellLook.h"

namespace grulk {

std::string cellLook(const Cell& cell) {
    const int ansi = dosColours[cell.foreground & 15].ansi;
    // DOS 14 on 1 is ANSI 11 on 4, which gives 93 and 44.
    const int foreground = ansi < 8 ? 30 + ansi : 90 + ansi - 8;
    const int background = 40 + dosColours[cell.background & 7].ansi;
    return "\x1b[0;" + std::to_string(foreground) + ";" + std::to_string(background) + (cell.blink ? ";5m" : "m");
}

}  // namespace grulk
