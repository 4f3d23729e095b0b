// The scores of games that ended, one line a game, in the data folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/Game.h"

namespace grulk {

// The score file's line for a game that ended so, written now.
std::string scoreLine(const GameState& state, Ending ending, std::optional<std::uint32_t> seed);
// Appends the line (after the header, for a new file) under a lock; the
// error text, empty on success.
std::string appendScore(const std::string& path, const std::string& line);
// The best ten games of the score file, as a table, or "no scores yet".
std::string bestScores(const std::string& path);

constexpr const char* scoresHeader = "grulk-scores 1";

}  // namespace grulk
