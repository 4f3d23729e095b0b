#include "console/CellLook.h"

namespace grulk {

namespace {

// The ANSI colour of each of the first eight DOS colours.
constexpr int ansiOf[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

std::string cellLook(const Cell& cell) {
    const int foreground = (cell.foreground < 8 ? 30 : 90) + ansiOf[cell.foreground & 7];
    const int background = 40 + ansiOf[cell.background & 7];
    return "\x1b[0;" + std::to_string(foreground) + ";" + std::to_string(background) + (cell.blink ? ";5m" : "m");
}

}  // namespace grulk
