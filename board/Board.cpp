#include "board/Board.h"

#include <utility>

#include "board/Secrets.h"
#include "session/KeptGames.h"

#include <sqlite3.h>

namespace grulk {

namespace {

// One prepared statement: every value reaches SQL through a binding.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK) statement_ = nullptr;
    }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool prepared() const { return statement_ != nullptr; }
    Statement& bind(int index, std::int64_t value) {
        sqlite3_bind_int64(statement_, index, value);
        return *this;
    }
    Statement& bind(int index, double value) {
        sqlite3_bind_double(statement_, index, value);
        return *this;
    }
    Statement& bind(int index, const std::string& text) {
        sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bindBlob(int index, const std::string& bytes) {
        sqlite3_bind_blob(statement_, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bindNull(int index) {
        sqlite3_bind_null(statement_, index);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step() { return statement_ ? sqlite3_step(statement_) : SQLITE_ERROR; }
    std::int64_t integer(int column) const { return sqlite3_column_int64(statement_, column); }
    double real(int column) const { return sqlite3_column_double(statement_, column); }
    bool isNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }
    std::string text(int column) const {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement_, column));
        return bytes ? std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column))) : "";
    }

private:
    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
};

Failure databaseFailure(sqlite3* db, const std::string& doing) {
    return failure("the board's database failed " + doing + ": " + sqlite3_errmsg(db));
}

Result<void> execute(sqlite3* db, const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        std::string text = message ? message : "unknown error";
        sqlite3_free(message);
        return failure("the board's database failed: " + text);
    }
    return {};
}

// Rolls back unless committed.
class Transaction {
public:
    explicit Transaction(sqlite3* db) : db_(db) { begun_ = execute(db, "BEGIN IMMEDIATE").ok(); }
    ~Transaction() {
        if (begun_ && !committed_) (void)execute(db_, "ROLLBACK");
    }
    bool begun() const { return begun_; }
    Result<void> commit() {
        Result<void> done = execute(db_, "COMMIT");
        committed_ = done.ok();
        return done;
    }

private:
    sqlite3* db_;
    bool begun_ = false;
    bool committed_ = false;
};

std::string folded(const std::string& name) {
    std::string lower = name;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

std::optional<std::string> metaValue(sqlite3* db, const std::string& key) {
    Statement read(db, "SELECT value FROM meta WHERE key = ?");
    read.bind(1, key);
    if (read.step() != SQLITE_ROW) return std::nullopt;
    return read.text(0);
}

// The place a game takes among the games the filter names, by rank key then id.
std::int64_t placeAmong(sqlite3* db, const char* sql, const std::string& key, std::int64_t id,
                        const std::string& boardValue) {
    Statement count(db, sql);
    count.bind(1, boardValue).bind(2, key).bind(3, key).bind(4, id);
    return count.step() == SQLITE_ROW ? count.integer(0) + 1 : 0;
}

}  // namespace

bool isValidName(const std::string& name) {
    if (name.empty() || name.size() > 20 || name.front() == ' ' || name.back() == ' ') return false;
    for (const char c : name)
        if (c < ' ' || c > '~') return false;
    return true;
}

std::vector<std::string> boardSchemaSteps() {
    return {
        // 1: names, games, the days' first tries, refused names, the board's own values.
        "CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
        "CREATE TABLE names (id INTEGER PRIMARY KEY, name TEXT NOT NULL, folded TEXT NOT NULL UNIQUE,"
        "  secret_hash BLOB NOT NULL, created INTEGER NOT NULL);"
        "CREATE TABLE refused_names (folded TEXT PRIMARY KEY);"
        "CREATE TABLE games (id INTEGER PRIMARY KEY, identity TEXT NOT NULL UNIQUE,"
        "  name_id INTEGER NOT NULL REFERENCES names(id) ON DELETE CASCADE, seed INTEGER NOT NULL,"
        "  ending TEXT NOT NULL, score REAL NOT NULL, level REAL NOT NULL, total REAL NOT NULL,"
        "  strength REAL NOT NULL, speed REAL NOT NULL, gold REAL NOT NULL, experience REAL NOT NULL,"
        "  rank_key TEXT NOT NULL, version TEXT NOT NULL, arrived INTEGER NOT NULL, day TEXT,"
        "  recording BLOB, recording_size INTEGER NOT NULL DEFAULT 0);"
        "CREATE INDEX games_by_seed ON games (seed, rank_key DESC, id) WHERE day IS NULL;"
        "CREATE INDEX games_by_day ON games (day, rank_key DESC, id) WHERE day IS NOT NULL;"
        "CREATE INDEX games_by_name ON games (name_id);"
        "CREATE TABLE daily_firsts (day TEXT NOT NULL, name_id INTEGER NOT NULL,"
        "  game_id INTEGER NOT NULL UNIQUE REFERENCES games(id) ON DELETE CASCADE,"
        "  rank_key TEXT NOT NULL, PRIMARY KEY (day, name_id));"
        "CREATE INDEX firsts_by_day ON daily_firsts (day, rank_key DESC, game_id);"
        "CREATE INDEX firsts_by_rank ON daily_firsts (rank_key DESC, game_id);",
    };
}

Result<Board> Board::open(const std::string& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        std::string text = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        return failure("cannot open the board's database " + path + ": " + text);
    }
    Board board(db);
    sqlite3_busy_timeout(db, 5000);
    // WAL with full syncs: a commit is on the disk before the answer says so.
    for (const char* pragma : {"PRAGMA journal_mode = WAL", "PRAGMA synchronous = FULL", "PRAGMA foreign_keys = ON"})
        if (Result<void> set = execute(db, pragma); !set) return Failure{set.error()};

    Transaction upgrade(db);
    if (!upgrade.begun()) return databaseFailure(db, "to start");
    Statement version(db, "PRAGMA user_version");
    const int current = version.step() == SQLITE_ROW ? static_cast<int>(version.integer(0)) : -1;
    const std::vector<std::string> steps = boardSchemaSteps();
    if (current < 0) return databaseFailure(db, "to read its schema version");
    if (current > boardSchemaVersion)
        return failure("the board's database has schema version " + std::to_string(current) +
                       ", newer than this server's " + std::to_string(boardSchemaVersion));
    for (int step = current; step < boardSchemaVersion; ++step)
        if (Result<void> done = execute(db, steps[static_cast<std::size_t>(step)]); !done) return Failure{done.error()};
    if (Result<void> done = execute(db, "PRAGMA user_version = " + std::to_string(boardSchemaVersion)); !done)
        return Failure{done.error()};
    if (!metaValue(db, "daily_key")) {
        Statement keep(db, "INSERT INTO meta (key, value) VALUES ('daily_key', ?)");
        keep.bind(1, newSecret() + newSecret());
        if (keep.step() != SQLITE_DONE) return databaseFailure(db, "to keep the daily key");
    }
    if (Result<void> done = upgrade.commit(); !done) return Failure{done.error()};
    board.dailyKey_ = *metaValue(db, "daily_key");
    return board;
}

Board::Board(Board&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)),
      dailyKey_(std::move(other.dailyKey_)),
      recordingBudget_(other.recordingBudget_) {}

Board& Board::operator=(Board&& other) noexcept {
    if (this != &other) {
        sqlite3_close(db_);
        db_ = std::exchange(other.db_, nullptr);
        dailyKey_ = std::move(other.dailyKey_);
        recordingBudget_ = other.recordingBudget_;
    }
    return *this;
}

Board::~Board() { sqlite3_close(db_); }

Result<AddOutcome> Board::add(const VerifiedGame& game, const Sender& sender, const Arrival& arrival) {
    AddOutcome outcome;
    if (!isValidName(sender.name)) {
        outcome.refusal = SenderRefusal::badName;
        return outcome;
    }
    Transaction transaction(db_);
    if (!transaction.begun()) return databaseFailure(db_, "to start");

    const bool daily = game.seed == arrival.daySeed;
    StoredGame& stored = outcome.stored;
    stored.board = daily ? "daily " + arrival.day : "seed " + std::to_string(game.seed);
    const std::string key = rankText({game.score, game.level, game.total, 0});

    Statement known(db_,
                    "SELECT g.id, g.day, f.game_id IS NULL FROM games g "
                    "LEFT JOIN daily_firsts f ON f.game_id = g.id WHERE g.identity = ?");
    known.bind(1, game.identity);
    std::int64_t gameId = 0;
    std::string day;
    if (known.step() == SQLITE_ROW) {
        stored.alreadyKept = true;
        gameId = known.integer(0);
        day = known.text(1);
        stored.furtherTry = !known.isNull(1) && known.integer(2) != 0;
        if (!known.isNull(1)) stored.board = "daily " + day;
        else stored.board = "seed " + std::to_string(game.seed);
    } else {
        Statement refused(db_, "SELECT 1 FROM refused_names WHERE folded = ?");
        refused.bind(1, folded(sender.name));
        if (refused.step() == SQLITE_ROW) {
            outcome.refusal = SenderRefusal::refusedName;
            return outcome;
        }
        Statement name(db_, "SELECT id, secret_hash FROM names WHERE folded = ?");
        name.bind(1, folded(sender.name));
        std::int64_t nameId = 0;
        if (name.step() == SQLITE_ROW) {
            nameId = name.integer(0);
            if (!sender.secret || !sameBytes(secretHash(*sender.secret), name.text(1))) {
                outcome.refusal = SenderRefusal::wrongSecret;
                return outcome;
            }
        } else {
            stored.secret = newSecret();
            Statement create(db_, "INSERT INTO names (name, folded, secret_hash, created) VALUES (?, ?, ?, ?)");
            create.bind(1, sender.name).bind(2, folded(sender.name)).bindBlob(3, secretHash(*stored.secret));
            create.bind(4, arrival.seconds);
            if (create.step() != SQLITE_DONE) return databaseFailure(db_, "to keep the name");
            nameId = sqlite3_last_insert_rowid(db_);
        }

        const std::int64_t kept =
            metaValue(db_, "recording_bytes") ? std::stoll(*metaValue(db_, "recording_bytes")) : 0;
        const bool keepRecording = kept + static_cast<std::int64_t>(game.recording.size()) <= recordingBudget_;
        Statement insert(db_,
                         "INSERT INTO games (identity, name_id, seed, ending, score, level, total, strength, speed,"
                         " gold, experience, rank_key, version, arrived, day, recording, recording_size)"
                         " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        insert.bind(1, game.identity).bind(2, nameId).bind(3, static_cast<std::int64_t>(game.seed));
        insert.bind(4, game.ending).bind(5, double{game.score}).bind(6, double{game.level});
        insert.bind(7, double{game.total}).bind(8, double{game.strength}).bind(9, double{game.speed});
        insert.bind(10, double{game.gold}).bind(11, double{game.experience}).bind(12, key);
        insert.bind(13, game.version).bind(14, arrival.seconds);
        if (daily) insert.bind(15, arrival.day);
        else insert.bindNull(15);
        if (keepRecording)
            insert.bindBlob(16, game.recording).bind(17, static_cast<std::int64_t>(game.recording.size()));
        else insert.bindNull(16).bind(17, std::int64_t{0});
        if (insert.step() != SQLITE_DONE) return databaseFailure(db_, "to keep the game");
        gameId = sqlite3_last_insert_rowid(db_);
        if (keepRecording) {
            Statement count(db_,
                            "INSERT INTO meta (key, value) VALUES ('recording_bytes', ?) "
                            "ON CONFLICT (key) DO UPDATE SET value = excluded.value");
            count.bind(1, std::to_string(kept + static_cast<std::int64_t>(game.recording.size())));
            if (count.step() != SQLITE_DONE) return databaseFailure(db_, "to count the recordings");
        }
        if (daily) {
            // The unique key on day and name decides which of a name's games came first.
            Statement first(db_,
                            "INSERT INTO daily_firsts (day, name_id, game_id, rank_key) VALUES (?, ?, ?, ?) "
                            "ON CONFLICT (day, name_id) DO NOTHING");
            first.bind(1, arrival.day).bind(2, nameId).bind(3, gameId).bind(4, key);
            if (first.step() != SQLITE_DONE) return databaseFailure(db_, "to keep the day's first try");
            stored.furtherTry = sqlite3_changes(db_) == 0;
        }
        day = daily ? arrival.day : "";
        if (Result<void> done = transaction.commit(); !done) return Failure{done.error()};
    }
    stored.id = gameId;
    if (!day.empty())
        stored.place = placeAmong(db_,
                                  "SELECT count(*) FROM daily_firsts WHERE day = ?1 AND "
                                  "(rank_key > ?2 OR (rank_key = ?3 AND game_id < ?4))",
                                  key, gameId, day);
    else
        stored.place = placeAmong(db_,
                                  "SELECT count(*) FROM games WHERE seed = CAST(?1 AS INTEGER) AND day IS NULL AND "
                                  "(rank_key > ?2 OR (rank_key = ?3 AND id < ?4))",
                                  key, gameId, std::to_string(game.seed));
    return outcome;
}

Result<std::vector<BoardRow>> Board::list(const BoardQuery& query) {
    const char* sql = nullptr;
    switch (query.kind) {
        case BoardQuery::Kind::day:
            sql =
                "SELECT g.id, n.name, g.ending, g.score, g.level, g.total, g.seed, g.arrived, f.game_id IS NULL "
                "FROM games g JOIN names n ON n.id = g.name_id LEFT JOIN daily_firsts f ON f.game_id = g.id "
                "WHERE g.day = ?1 ORDER BY f.game_id IS NULL, g.rank_key DESC, g.id LIMIT ?2 OFFSET ?3";
            break;
        case BoardQuery::Kind::allTime:
            sql =
                "SELECT g.id, n.name, g.ending, g.score, g.level, g.total, g.seed, g.arrived, 0 "
                "FROM daily_firsts f JOIN games g ON g.id = f.game_id JOIN names n ON n.id = g.name_id "
                "WHERE ?1 IS NOT NULL ORDER BY f.rank_key DESC, f.game_id LIMIT ?2 OFFSET ?3";
            break;
        case BoardQuery::Kind::seed:
            sql =
                "SELECT g.id, n.name, g.ending, g.score, g.level, g.total, g.seed, g.arrived, 0 "
                "FROM games g JOIN names n ON n.id = g.name_id WHERE g.seed = CAST(?1 AS INTEGER) AND g.day IS NULL "
                "ORDER BY g.rank_key DESC, g.id LIMIT ?2 OFFSET ?3";
            break;
    }
    Statement rows(db_, sql);
    rows.bind(1, query.kind == BoardQuery::Kind::seed ? std::to_string(query.seed) : query.day);
    rows.bind(2, std::int64_t{query.limit < 0 || query.limit > boardPageLimit ? boardPageLimit : query.limit});
    rows.bind(3, query.offset < 0 ? std::int64_t{0} : query.offset);
    std::vector<BoardRow> list;
    int step = SQLITE_ROW;
    while ((step = rows.step()) == SQLITE_ROW) {
        BoardRow row;
        row.id = rows.integer(0);
        row.name = rows.text(1);
        row.ending = rows.text(2);
        row.score = static_cast<float>(rows.real(3));
        row.level = static_cast<float>(rows.real(4));
        row.total = static_cast<float>(rows.real(5));
        row.seed = static_cast<std::uint32_t>(rows.integer(6));
        row.arrived = rows.integer(7);
        row.furtherTry = rows.integer(8) != 0;
        row.place = row.furtherTry ? 0 : query.offset + static_cast<std::int64_t>(list.size()) + 1;
        list.push_back(std::move(row));
    }
    if (step != SQLITE_DONE) return databaseFailure(db_, "to list the board");
    return list;
}

Result<std::optional<Board::Recording>> Board::recording(std::int64_t id) {
    Statement read(db_, "SELECT recording, day FROM games WHERE id = ? AND recording IS NOT NULL");
    read.bind(1, id);
    const int step = read.step();
    if (step == SQLITE_DONE) return std::optional<Recording>{};
    if (step != SQLITE_ROW) return databaseFailure(db_, "to read a recording");
    return std::optional<Recording>{Recording{read.text(0), read.text(1)}};
}

Result<bool> Board::removeGame(std::int64_t id, const std::optional<Sender>& owner) {
    Transaction transaction(db_);
    if (!transaction.begun()) return databaseFailure(db_, "to start");
    Statement find(db_,
                   "SELECT n.folded, n.secret_hash, g.recording_size FROM games g "
                   "JOIN names n ON n.id = g.name_id WHERE g.id = ?");
    find.bind(1, id);
    if (find.step() != SQLITE_ROW) return false;
    if (owner &&
        (folded(owner->name) != find.text(0) || !owner->secret || !sameBytes(secretHash(*owner->secret), find.text(1))))
        return false;
    const std::int64_t size = find.integer(2);
    Statement remove(db_, "DELETE FROM games WHERE id = ?");
    remove.bind(1, id);
    if (remove.step() != SQLITE_DONE) return databaseFailure(db_, "to remove the game");
    Statement count(db_, "UPDATE meta SET value = CAST(value AS INTEGER) - ? WHERE key = 'recording_bytes'");
    count.bind(1, size);
    if (count.step() != SQLITE_DONE) return databaseFailure(db_, "to count the recordings");
    if (Result<void> done = transaction.commit(); !done) return Failure{done.error()};
    return true;
}

Result<bool> Board::removeName(const std::string& name, const std::optional<std::string>& secret) {
    Transaction transaction(db_);
    if (!transaction.begun()) return databaseFailure(db_, "to start");
    Statement find(db_, "SELECT id, secret_hash FROM names WHERE folded = ?");
    find.bind(1, folded(name));
    if (find.step() != SQLITE_ROW) return false;
    if (secret && !sameBytes(secretHash(*secret), find.text(1))) return false;
    const std::int64_t nameId = find.integer(0);
    Statement sizes(db_, "SELECT total(recording_size) FROM games WHERE name_id = ?");
    sizes.bind(1, nameId);
    const std::int64_t size = sizes.step() == SQLITE_ROW ? static_cast<std::int64_t>(sizes.real(0)) : 0;
    Statement remove(db_, "DELETE FROM names WHERE id = ?");
    remove.bind(1, nameId);
    if (remove.step() != SQLITE_DONE) return databaseFailure(db_, "to remove the name");
    Statement count(db_, "UPDATE meta SET value = CAST(value AS INTEGER) - ? WHERE key = 'recording_bytes'");
    count.bind(1, size);
    if (count.step() != SQLITE_DONE) return databaseFailure(db_, "to count the recordings");
    if (Result<void> done = transaction.commit(); !done) return Failure{done.error()};
    return true;
}

Result<void> Board::refuseName(const std::string& name) {
    Statement refuse(db_, "INSERT INTO refused_names (folded) VALUES (?) ON CONFLICT DO NOTHING");
    refuse.bind(1, folded(name));
    if (refuse.step() != SQLITE_DONE) return databaseFailure(db_, "to refuse the name");
    return {};
}

Result<std::vector<std::string>> Board::refusedNames() {
    Statement list(db_, "SELECT folded FROM refused_names ORDER BY folded");
    std::vector<std::string> names;
    int step = SQLITE_ROW;
    while ((step = list.step()) == SQLITE_ROW) names.push_back(list.text(0));
    if (step != SQLITE_DONE) return databaseFailure(db_, "to list the refused names");
    return names;
}

Result<bool> Board::allowName(const std::string& name) {
    Statement allow(db_, "DELETE FROM refused_names WHERE folded = ?");
    allow.bind(1, folded(name));
    if (allow.step() != SQLITE_DONE) return databaseFailure(db_, "to take the name off the refused list");
    return sqlite3_changes(db_) > 0;
}

Result<void> Board::backup(const std::string& path) {
    Statement copy(db_, "VACUUM INTO ?");
    copy.bind(1, path);
    if (copy.step() != SQLITE_DONE) return databaseFailure(db_, "to back up into " + path);
    return {};
}

}  // namespace grulk
