// Trading Experience for Strength and Speed.
#pragma once

namespace grulk {

struct Game;

// T: Strength and Speed become half of Strength + Speed + Experience.
void trade(Game& game);
void tradeExperience(Game& game);

}  // namespace grulk
