/*
 * Turns Experience into Strength and Speed and redraws the status: Strength 10, Speed 4 and
 * Experience 6 become 10, 10 and 0.
 */
#include "commands/Trade.h"

#include "core/Game.h"
#include "views/PlayScreen.h"

namespace grulk {

void trade(Game& game) {
    tradeExperience(game);
    updateStatus(game);
}

void tradeExperience(Game& game) {
    GameState& s = game.state;
    s.loopI = intOf((static_cast<double>(s.strength) + s.speed + s.experience) / 2);
    s.strength = s.loopI;
    s.speed = s.loopI;
    s.experience = 0;
}

}  // namespace grulk
