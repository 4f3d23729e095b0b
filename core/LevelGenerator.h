// Builds the maze of the current level into the level map.
#pragma once

struct Game;

constexpr float passageChance = 0.175f;
constexpr int passageLimit = 3;
constexpr float featureChances[7] = {0, 0.60f, 0.30f, 0.30f, 0.50f, 0.38f, 0.30f};
constexpr int grulkLevel = 20;
constexpr float grulkStrength = 3000;
constexpr float grulkGold = 100000;

void generateLevel(Game& game);
