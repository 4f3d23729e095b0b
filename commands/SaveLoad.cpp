/*
 * Hands saving and loading to the saved-game code, then brings back the play screen.
 */
#include "commands/SaveLoad.h"

#include "core/Game.h"
#include "records/SavedGame.h"
#include "views/PlayScreen.h"

namespace grulk {

void save(Game& game) {
    saveGame(game);
    backToPlay(game);
}

void load(Game& game) {
    loadGame(game);
    backToPlay(game);
}

}  // namespace grulk
