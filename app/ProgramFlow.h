// From start-up to the end of a game.
#pragma once

namespace grulk {

struct Game;
struct GameState;

// Never returns normally: the game ends by unwinding with ProgramExit.
[[noreturn]] void runGame(Game& game);

// Strength, Speed, room, Gold, Experience and level as a game starts.
void setStartValues(GameState& state);

// The turn loop: turns until one leaves the level above 20, then the final score.
[[noreturn]] void playTurns(Game& game);

}  // namespace grulk
