// Moving between rooms and down the levels, and the hazards of the room being left.
#pragma once

namespace grulk {

struct Game;

// M: asks for the room and moves there, if the monster lets the player go.
void move(Game& game);
// S: down the room's GrulkSlide to a new level.
void slide(Game& game);

void moveTo(Game& game);
void payMoveCost(Game& game);
void rollHazards(Game& game);

// A new maze for the current level: the screen as it stands is shown while
// it is built, and the Grulk's room announced on its level.
void buildLevel(Game& game);

}  // namespace grulk
