// The saved-game file's text: 541 lines of comma-separated items, CR LF.
#pragma once

#include <string>
#include <string_view>

#include "core/GameState.h"

namespace grulk {

std::string savedGameText(const GameState& state, const LevelMap& map);

// Reads a whole file's bytes into the two records; they are written only when
// the whole file is good. Returns the error text, empty on success.
std::string readSavedGameText(std::string_view bytes, GameState& state, LevelMap& map);

inline constexpr const char* inputPastEnd = "Input past end of file";
inline constexpr const char* notASavedGame = "Not a valid saved game";

}  // namespace grulk
