// The instruction screen offered at start-up and the help pages of the H key.
#pragma once

struct Game;

void showInstructions(Game& game);
void showHelp(Game& game);
