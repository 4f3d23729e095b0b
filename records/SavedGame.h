// The V and L commands: saving the whole game to a file the player names,
// and loading it again. A failure is shown on the prompt screen and changes
// nothing in the game.
#pragma once

#include <string>

struct Game;

void saveGame(Game& game);
void loadGame(Game& game);

// The file operations under the prompts. Each returns the error text for the
// player, empty on success.
std::string writeSavedGameFile(const std::string& name, const std::string& text);
std::string readSavedGameFile(const std::string& name, std::string& bytes);
