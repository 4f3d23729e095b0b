// Saving the game to a file the player names, and loading one.
#pragma once

namespace grulk {

struct Game;

// V: save the game to a file.
void save(Game& game);
// L: load a saved game.
void load(Game& game);

}  // namespace grulk
