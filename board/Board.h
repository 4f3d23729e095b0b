// The shared board's database: verified games, the names that sent them,
// the days' boards. SQLite in one file, or PostgreSQL that several servers
// share; every answer that says a game is kept comes after its transaction
// committed.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/Result.h"

namespace grulk {

class Database;

constexpr int boardSchemaVersion = 1;
constexpr int boardPageLimit = 100;

// A game as the server's own replay found it.
struct VerifiedGame {
    std::string identity;  // the same seed, keys and waits give the same identity
    std::uint32_t seed = 0;
    std::string ending;
    float score = 0;
    float level = 0;
    float total = 0;
    float strength = 0;
    float speed = 0;
    float gold = 0;
    float experience = 0;
    std::string version;    // the program that verified it
    std::string recording;  // up to its ending screen
};

struct Sender {
    std::string name;
    std::optional<std::string> secret;  // needed once the name has games
};

struct Arrival {
    std::int64_t seconds = 0;  // Unix time
    std::string day;           // its UTC date, YYYY-MM-DD
    std::uint32_t daySeed = 0;
};

struct StoredGame {
    std::int64_t id = 0;
    std::int64_t place = 0;
    std::string board;                  // "daily YYYY-MM-DD" or "seed N"
    bool alreadyKept = false;           // the same game was there before
    bool furtherTry = false;            // not the name's first game of that day
    std::optional<std::string> secret;  // new name's secret, shown once
};

// Why a name may not send: its secret is wrong, or it is a refused name.
enum class SenderRefusal { none, badName, refusedName, wrongSecret };

struct AddOutcome {
    SenderRefusal refusal = SenderRefusal::none;
    StoredGame stored;  // when refusal is none
};

struct BoardRow {
    std::int64_t place = 0;
    std::int64_t id = 0;
    std::string name;
    std::string ending;
    float score = 0;
    float level = 0;
    float total = 0;
    std::uint32_t seed = 0;
    std::int64_t arrived = 0;
    bool furtherTry = false;
};

// Which list: a day's board, all the daily seeds together, or one seed's.
struct BoardQuery {
    enum class Kind { day, allTime, seed } kind = Kind::allTime;
    std::string day;
    std::uint32_t seed = 0;
    std::int64_t offset = 0;
    int limit = boardPageLimit;
};

class Board {
public:
    // Opens or creates the database: a file path for SQLite, or
    // postgresql://... Upgrades an older schema in one transaction, under a
    // lock that servers starting together share, and refuses a newer one.
    static Result<Board> open(const std::string& where);
    Board(Board&&) noexcept;
    Board& operator=(Board&&) noexcept;
    ~Board();

    Result<AddOutcome> add(const VerifiedGame& game, const Sender& sender, const Arrival& arrival);
    Result<std::vector<BoardRow>> list(const BoardQuery& query);
    struct Recording {
        std::string text;
        std::string day;  // empty when it was not a daily game
    };
    Result<std::optional<Recording>> recording(std::int64_t id);

    // With the name's secret, or by the operator (no secret).
    Result<bool> removeGame(std::int64_t id, const std::optional<Sender>& owner = {});
    Result<bool> removeName(const std::string& name, const std::optional<std::string>& secret = {});
    Result<void> refuseName(const std::string& name);
    // The operator's list of refused names (as compared: in lower case), and
    // a name taken off it; false when it was not there.
    Result<std::vector<std::string>> refusedNames();
    Result<bool> allowName(const std::string& name);

    // The secret that keys the days' seeds, made with the database.
    const std::string& dailyKey() const { return dailyKey_; }
    // Bytes of recordings kept; past this budget a game keeps its score only.
    void setRecordingBudget(std::int64_t bytes) { recordingBudget_ = bytes; }
    // A copy of the running database (SQLite's VACUUM INTO; PostgreSQL has pg_dump).
    Result<void> backup(const std::string& path);

private:
    explicit Board(std::unique_ptr<Database> db);
    Result<AddOutcome> tryAdd(const VerifiedGame& game, const Sender& sender, const Arrival& arrival);
    std::unique_ptr<Database> db_;
    std::string dailyKey_;
    std::int64_t recordingBudget_ = std::int64_t{1} << 40;
};

// A valid name: 1 to 20 printable ASCII characters, no blank at either end.
bool isValidName(const std::string& name);

// The schema a version of the board wrote in SQLite, for upgrade tests.
std::vector<std::string> boardSchemaSteps();

}  // namespace grulk
