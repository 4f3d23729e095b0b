// The actions a turn hands its commands to.
#pragma once

namespace grulk {

struct Game;

// Moving, and the hazards of the room being left.
void moveTo(Game& game);
void payMoveCost(Game& game);
void rollHazards(Game& game);

// The monster of the room.
void fightRound(Game& game);
void escapeCheck(Game& game);

// The room's gold and the magic wand.
void retrieveTreasure(Game& game);
void useWand(Game& game);

// A new maze for the current level: the screen as it stands is shown while
// it is built, and the Grulk's room announced on its level.
void buildLevel(Game& game);

}  // namespace grulk
