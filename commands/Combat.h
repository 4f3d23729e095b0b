// The monster of the room.
#pragma once

namespace grulk {

struct Game;

// F: one exchange of blows, when there is a monster to fight.
void fight(Game& game);

void fightRound(Game& game);
void escapeCheck(Game& game);

}  // namespace grulk
