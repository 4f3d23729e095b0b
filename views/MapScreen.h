// The map of the rooms visited on the current level.
#pragma once

namespace grulk {

struct Game;

void showMap(Game& game);

}  // namespace grulk
