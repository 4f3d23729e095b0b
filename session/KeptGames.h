// The kept games: every game that ended, ranked, with the recordings of the
// best and the last ones. The interface every program uses; a store of its
// own (the terminal's database, the page's storage) holds them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/Result.h"

namespace grulk {

// What the ranking compares: the final score, then the level the game ended
// on, then the printout's total (Strength + Speed + Gold + Experience), then
// the earlier game (the smaller order).
struct RankKey {
    float score = 0;
    float level = 0;
    float aggregate = 0;
    std::int64_t order = 0;
};

// Whether a ranks above b in the list of kept games.
bool ranksAbove(const RankKey& a, const RankKey& b);

// Text that sorts, descending byte by byte, as ranksAbove orders games of
// the same order: for a database's index. Ties on it go by the order.
std::string rankText(const RankKey& key);

// The header line of the score file and of --scores --all --tsv.
constexpr const char* scoresHeader = "grulk-scores 1";

// A line of the score file read: its fields (10, or 11 with the name of the
// game's recording) and the numbers the ranking takes from them.
struct ScoreFields {
    std::string fields[11];
    bool namesRecording = false;
    RankKey key;  // its order left 0
};
// The line's fields, or why it is not the line of a game.
Result<ScoreFields> readScoreLine(const std::string& line);

// Games held as their score lines, in the order they were played (the
// page's store): their indexes in the ranking's order, and for each game
// whether its recording stays (among the best keptBest or the last
// keptLast). A line that cannot be read ranks as a score of 0.
struct RankedLines {
    std::vector<std::size_t> ranked;
    std::vector<unsigned char> keepsRecording;  // 1 where it stays
};
RankedLines rankScoreLines(const std::vector<std::string>& lines);

// A kept game as a list shows it.
struct KeptGame {
    std::int64_t place = 0;
    ScoreFields score;
    std::string name;
    bool hasRecording = false;
};

// Where a game that was just kept stands.
struct KeptPlace {
    std::int64_t place = 0;
    std::int64_t games = 0;
    std::int64_t id = 0;  // the game's own key in the store
};

class GameStore {
public:
    virtual ~GameStore() = default;
    // Keeps a game (its score line, as scoreLine writes it, and its name)
    // with its recording, both or neither; where it stands among the games.
    virtual Result<KeptPlace> keep(const std::string& scoreLine, const std::string& name,
                                   const std::optional<std::string>& recording) = 0;
    // A game kept at its ending, completed once the program is done with
    // it: its name and its whole recording, where it still holds one. The
    // score line guards against a store begun again since.
    virtual Result<void> complete(const KeptPlace& kept, const std::string& scoreLine, const std::string& name,
                                  const std::optional<std::string>& recording) = 0;
    // How many games are kept.
    virtual Result<std::int64_t> games() = 0;
    // The games in the ranking's order, the first `limit` or all, one at a
    // time.
    virtual Result<void> forEachRanked(std::optional<std::int64_t> limit,
                                       const std::function<void(const KeptGame&)>& take) = 0;
    // Every game's score line in the order they were played.
    virtual Result<void> forEachPlayed(const std::function<void(const std::string& line)>& take) = 0;
    // The recording of the game at a place of the list (from 1).
    virtual Result<std::string> recordingAt(std::int64_t place) = 0;
};

}  // namespace grulk
