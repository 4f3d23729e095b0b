// From start-up to the end of a game.
#pragma once

#include <cstdint>

#include "core/StartOptions.h"

namespace grulk {

struct Game;
struct GameState;

// The seed of a game started at this time of day: its hundredths of a
// second, rounded to the nearest whole number.
std::uint32_t seedFromClock(double clockSeconds);

// Never returns normally: the game ends by unwinding with ProgramExit.
[[noreturn]] void runGame(Game& game, const StartOptions& options = {});

// Strength, Speed, room, Gold, Experience and level as a game starts.
void setStartValues(GameState& state);

// The turn loop: turns until one leaves the level above 20, then the final score.
[[noreturn]] void playTurns(Game& game);

}  // namespace grulk
