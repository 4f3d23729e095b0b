// The V and L commands: saving the whole game to a file the player names,
// and loading it again. A failure is shown on the prompt screen and changes
// nothing in the game.
#pragma once

#include <cstddef>

namespace grulk {

struct Game;

// The most of a file a load reads; a saved game is about 5 KB.
constexpr std::size_t savedGameLimit = 64 * 1024;

void saveGame(Game& game);
void loadGame(Game& game);

}  // namespace grulk
