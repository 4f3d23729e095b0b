// The screens of the two ends of a game: the death message and the final score.
#pragma once

#include <string_view>

#include "core/GameState.h"

namespace grulk {

struct Game;

void showDeath(Game& game);
// The final-score screen up to its question "Do you want a printout?".
void showFinalScore(Game& game, float score);

// The six values of the statistics, on screen and on paper alike.
template <typename Print>
void statistics(const GameState& s, float aggregate, Print print) {
    print("Aggregate score -->", aggregate);
    print("Strength -->", s.strength);
    print("Speed -->", s.speed);
    print("Gold Pieces -->", s.gold);
    print("Experience Points -->", s.experience);
    print("You finished on level -->", s.level);
}

}  // namespace grulk
