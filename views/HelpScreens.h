// The instruction screen offered at start-up and the help pages of the H key.
#pragma once

namespace grulk {

struct Game;

void showInstructions(Game& game);
void showHelp(Game& game);

}  // namespace grulk
