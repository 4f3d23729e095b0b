#include "views/MapScreen.h"

#include "core/Game.h"
#include "views/PlayScreen.h"
#include "views/Summary.h"

namespace grulk {

// One line per visited room: its number, " -- " and its adjacent rooms; the
// player's room in the marking colour.
void showMap(Game& game) {
    Console& c = game.console;
    GameState& s = game.state;
    c.clearScreen();
    for (s.loopI = 1; s.loopI <= roomCount; ++s.loopI) {
        const int i = static_cast<int>(s.loopI);
        if (s.loopI == s.room) c.setColour(markColour, playBackground, playBackground);
        if (game.map.visited[i] == 1) {
            c.printNumber(s.loopI, false);
            c.printText(" -- ", false);
            for (s.loopJ = 1; s.loopJ <= roomCount; ++s.loopJ)
                if (game.map.adjacent[i][static_cast<int>(s.loopJ)] == 1) c.printNumber(s.loopJ, false);
            c.printText("", true);
        }
        c.setColour(playColour, playBackground, playBackground);
    }
    sayInWords(c, mapSummary(game));
}

}  // namespace grulk
