/*
 * Puts the map or the help in place of the play screen, then draws the play screen and status
 * again.
 */
#include "commands/Pages.h"

#include "core/Game.h"
#include "views/HelpScreens.h"
#include "views/MapScreen.h"
#include "views/PlayScreen.h"

namespace grulk {

void mapPage(Game& game) {
    showMap(game);
    pressAnyKey(game);
    backToPlay(game);
    updateStatus(game);
}

void helpPages(Game& game) {
    showHelp(game);
    drawFrame(game);
    updateStatus(game);
    showAdjacentRooms(game);
}

}  // namespace grulk
