// The pages shown over the play screen: the map and the help.
#pragma once

namespace grulk {

struct Game;

// P: the map of the rooms visited on this level.
void mapPage(Game& game);
// H: the help pages.
void helpPages(Game& game);

}  // namespace grulk
