// What the program keeps between runs, in the user's folders: the games saved
// when the terminal hung up, and the scores of games that ended.
#pragma once

#include <optional>
#include <string>

#include "core/Game.h"

namespace grulk {

// $XDG_STATE_HOME/grulk, else ~/.local/state/grulk; empty when neither is known.
std::string stateFolder();
// $XDG_DATA_HOME/grulk, else ~/.local/share/grulk.
std::string dataFolder();

// Saves the game in play under a new name in the state folder, never over
// another file. The file's path, or the error in errorText.
std::string saveAtHangUp(const std::string& savedText, std::string& errorText);
// The newest game saved at a hang-up.
std::optional<std::string> newestHangUpSave();

// The score file's line for a game that ended so, written now.
std::string scoreLine(const GameState& state, Ending ending, std::optional<std::uint32_t> seed);
// Appends the line (after the header, for a new file) under a lock; the
// error text, empty on success.
std::string appendScore(const std::string& path, const std::string& line);
// The best ten games of the score file, as a table, or "no scores yet".
std::string bestScores(const std::string& path);

constexpr const char* scoresHeader = "grulk-scores 1";

}  // namespace grulk
