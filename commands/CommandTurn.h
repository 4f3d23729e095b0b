// One turn of play: the death check, the command prompt and the command.
#pragma once

#include "views/Positions.h"

namespace grulk {

struct Game;

void commandTurn(Game& game);

// A command that cannot be carried out: its message for three seconds, then
// the message area cleared.
void refuse(Game& game, const char* first, const char* second = nullptr, int row = messageRow,
            int secondColumn = messageColumn);

}  // namespace grulk
