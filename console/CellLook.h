// A cell's look (its DOS colours and blinking) as a terminal draws it.
#pragma once

#include <string>

#include "console/Platform.h"

namespace grulk {

// The SGR sequence that sets the look from plain: "\x1b[0;FG;BG[;5]m".
std::string cellLook(const Cell& cell);

// Whether two cells look alike, whatever their characters.
inline bool sameLook(const Cell& a, const Cell& b) {
    return a.foreground == b.foreground && a.background == b.background && a.blink == b.blink;
}

}  // namespace grulk
