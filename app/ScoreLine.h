// A score line: what the score file keeps of a game that ended, in the
// terminal and in the browser alike.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/Game.h"

namespace grulk {

// The line for a game that ended so, written now: the date, how it ended,
// level, final score, aggregate, Strength, Speed, Gold, Experience, the seed
// (or "-"), and the name of its kept recording when there is one.
std::string scoreLine(const GameState& state, Ending ending, std::optional<std::uint32_t> seed,
                      const std::string& recording = "-");

}  // namespace grulk
