// One turn of play: the death check, the command prompt and the command.
#pragma once

namespace grulk {

struct Game;

void commandTurn(Game& game);
void tradeExperience(Game& game);

}  // namespace grulk
