// The room's gold and the magic wand.
#pragma once

namespace grulk {

struct Game;

// R: the gold of the room, unless a monster guards it.
void retrieve(Game& game);
// W: the magic wand.
void useWand(Game& game);

void retrieveTreasure(Game& game);

}  // namespace grulk
