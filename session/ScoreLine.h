// A score line: what the score file keeps of a game that ended, in the
// terminal and in the browser alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/Game.h"

namespace grulk {

// How many recordings of games are kept, in the terminal and in the browser:
// those of the best games and those of the last ones.
constexpr std::size_t keptBest = 100;
constexpr std::size_t keptLast = 100;

// The line for a game that ended so, written now: the date, how it ended,
// level, final score, aggregate, Strength, Speed, Gold, Experience, the seed
// (or "-"), and the name of its kept recording when there is one.
std::string scoreLine(const GameState& state, Ending ending, std::optional<std::uint32_t> seed,
                      const std::string& recording = "-");

}  // namespace grulk
