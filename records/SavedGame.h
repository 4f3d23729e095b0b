// The V and L commands: saving the whole game to a file the player names,
// and loading it again. A failure is shown on the prompt screen and changes
// nothing in the game.
#pragma once

#include <cstddef>
#include <string>

namespace grulk {

struct Game;

// The most of a file a load reads; a saved game is about 5 KB.
constexpr std::size_t savedGameLimit = 64 * 1024;

void saveGame(Game& game);
void loadGame(Game& game);
// Loads the named file as L would, without asking for the name; on an error
// the prompt screen shows the name and the error. True when it loaded.
bool loadGameNamed(Game& game, const std::string& name);

}  // namespace grulk
