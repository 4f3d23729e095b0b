// Leaving the maze by choice.
#pragma once

namespace grulk {

struct Game;

// Q: the final score, in room 1 only.
void quit(Game& game);

}  // namespace grulk
