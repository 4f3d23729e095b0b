// The play screen: its frame, the status panel, the adjacent-rooms line, the
// message area and the game's two waits.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/CellLook.h"
#include "views/Positions.h"

namespace grulk {

struct Game;

// The 23 rows of the frame, in CP437 codes.
const std::string& frameRow(int row);

void drawFrame(Game& game);
// The play screen drawn again after a page or a prompt covered it.
void backToPlay(Game& game);
void updateStatus(Game& game);
void showAdjacentRooms(Game& game);
void listAdjacentRooms(Game& game);
void clearMessages(Game& game);
void pauseSeconds(Game& game, float seconds);
void pressAnyKey(Game& game);
// A message at a place in the message area, with a line end.
void message(Game& game, Position at, std::string_view text);
// After a new level is built: on the Grulk's level, where the Grulk waits,
// and the player's key.
void showNewLevel(Game& game, std::optional<int> grulkRoom);

// Colours of the items marked on the panel (those of play: console/CellLook.h).
constexpr int markColour = 12;
constexpr int blinkingMarkColour = 28;

}  // namespace grulk
