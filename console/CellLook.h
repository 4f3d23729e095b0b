// A cell's look (its DOS colours and blinking) as a terminal draws it.
#pragma once

#include <string>

#include "console/Platform.h"

namespace grulk {

// The colours of play, yellow on blue: most of every screen of the game.
constexpr int playColour = 14;
constexpr int playBackground = 1;

// The SGR sequence that sets the look from plain: "\x1b[0;FG;BG[;5]m".
std::string cellLook(const Cell& cell);

// Whether two cells look alike, whatever their characters.
inline bool sameLook(const Cell& a, const Cell& b) {
    return a.foreground == b.foreground && a.background == b.background && a.blink == b.blink;
}

}  // namespace grulk
