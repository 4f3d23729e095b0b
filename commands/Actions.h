// The actions a turn hands its commands to.
#pragma once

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

// Shared by the actions: a message at (row, column), with a line end.
void message(Game& game, int row, int column, const char* text);
