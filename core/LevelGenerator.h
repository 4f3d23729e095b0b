// Builds the maze of the current level into the level map.
#pragma once

#include <optional>

#include "console/Platform.h"
#include "core/GameState.h"

namespace grulk {

constexpr float passageChance = 0.175f;
constexpr int passageLimit = 3;
constexpr float featureChances[7] = {0, 0.60f, 0.30f, 0.30f, 0.50f, 0.38f, 0.30f};
constexpr int grulkLevel = 20;
constexpr float grulkStrength = 3000;
constexpr float grulkGold = 100000;

// A new maze for state.level; on the Grulk's level, the room where the Grulk
// waits, which the caller announces. The loop counters it uses are the
// state's scratch fields.
std::optional<int> generateLevel(GameState& state, LevelMap& map, RandomSource& random);

}  // namespace grulk
