// The two ends of a game: death, and the final score with its printout.
#pragma once

#include "core/GameState.h"

namespace grulk {

struct Game;

// (Strength + Speed + Gold + Experience - 200) x level, never below 0.
float finalScoreValue(const GameState& state);
// Strength + Speed + Gold + Experience, as the printout gives it.
float aggregateValue(const GameState& state);

// Both end the program by unwinding to main with exit status 0.
[[noreturn]] void die(Game& game);
[[noreturn]] void finalScore(Game& game);
void printReport(Game& game);

}  // namespace grulk
