/*
 * Ends the game with the final score, or refuses outside room one.
 */
#include "commands/Quit.h"

#include "commands/CommandTurn.h"
#include "core/Game.h"
#include "records/Endings.h"

namespace grulk {

void quit(Game& game) {
    if (game.state.room == 1) finalScore(game);
    refuse(game, "Must be in room one.");
}

}  // namespace grulk
