// The scores of games that ended, one line a game, in the data folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/Game.h"
#include "session/ScoreLine.h"

namespace grulk {

constexpr const char* scoresHeader = "grulk-scores 1";

// The score file: $XDG_DATA_HOME/grulk/scores (else under the home folder);
// nullopt when there is no home to keep it in.
std::optional<std::string> scoreFilePath();
// The folder of the kept games' recordings, beside the score file.
std::string keptGamesFolder(const std::string& scorePath);

// Appends the line (after the header, for a new file) under the file's lock,
// creating its folder; the error text, empty on success.
std::string appendScore(const std::string& path, const std::string& line);

// A game's score kept: its place in the list and the number of games, or the error.
struct KeptScore {
    std::string error;
    std::size_t place = 0;
    std::size_t games = 0;
};
// Appends the line as appendScore does; then, still under the lock, tells
// the game's place and removes from gamesFolder the recordings of games that
// are neither among the best keptBest nor the last keptLast.
KeptScore keepScore(const std::string& path, const std::string& line, const std::string& gamesFolder);

// Whether a score line's recording name is one the program writes: a plain
// name in the games folder, never a path.
bool isRecordingName(const std::string& name);

struct ScoreEntry {
    std::vector<std::string> fields;  // 10, or 11 with the recording's name
    float score = 0;
    std::size_t line = 0;  // its line in the file
};

// The games of the score file in the list's order (final score, the earlier
// of a tie first): the best `keep` of them, or all.
struct ScoreList {
    std::vector<ScoreEntry> entries;
    std::size_t games = 0;  // every game the file holds
    std::string problem;    // why there is no list: no file, not a score file
};
ScoreList readScores(const std::string& path, std::optional<std::size_t> keep);

// The place (from 1) a score has among the games, as the last of its ties.
std::size_t placeOf(const std::string& path, float score, std::size_t& games);

// The path of the kept recording of the game at a place of the list; empty,
// with the problem in one line, when there is none.
std::string recordingAt(const std::string& path, std::size_t place, std::string& problem);

// The table --scores shows: the best ten, or with all every game.
std::string bestScores(const std::string& path, bool all = false);

}  // namespace grulk
