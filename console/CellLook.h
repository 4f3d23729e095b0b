// A cell's look (its DOS colours and blinking) as a terminal draws it.
#pragma once

#include <string>

#include "console/Platform.h"

namespace grulk {

// One of the 16 DOS colours: the ANSI colour a terminal draws it with (0 to
// 7, and 8 to 15 for the bright ones, as curses numbers them too) and its
// red, green and blue as the DOS screen showed it.
struct DosColour {
    int ansi;
    const char* rgb;  // "#rrggbb"
};

// The 16 DOS colours, by DOS number: the one table of colours.
inline constexpr DosColour dosColours[16] = {
    {0, "#000000"}, {4, "#0000aa"},  {2, "#00aa00"},  {6, "#00aaaa"},  {1, "#aa0000"},  {5, "#aa00aa"},
    {3, "#aa5500"}, {7, "#aaaaaa"},  {8, "#555555"},  {12, "#5555ff"}, {10, "#55ff55"}, {14, "#55ffff"},
    {9, "#ff5555"}, {13, "#ff55ff"}, {11, "#ffff55"}, {15, "#ffffff"},
};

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
