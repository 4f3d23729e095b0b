/*
 * Keeps the games sent to a score board in an SQL database, PostgreSQL or SQLite depending on the
 * address, and ranks, lists and removes them. Board::open comes first: it brings the schema up to
 * date and reads the daily key. A game whose seed is that of its arrival day goes on that day's
 * board, any other on its seed's board; daily_firsts holds one game for each day and name, and the
 * all-time list draws on it alone. Adding and removing run in a Transaction, so that the
 * recording_bytes total in meta changes together with the rows it counts.
 */
#include "board/Board.h"

#include <utility>

#include "board/Database.h"
#include "board/Secrets.h"
#include "session/KeptGames.h"

namespace grulk {

namespace {

using V = SqlValue;

// Rolls back unless committed.
class Transaction {
public:
    // A constructor cannot return a failure, so the result is kept, and callers must look at
    // begun() before they run anything.
    explicit Transaction(Database& db) : db_(db) { begun_ = db.begin(); }
    ~Transaction() {
        // An early return anywhere in a caller ends here. A destructor cannot report, so the
        // rollback's own result is dropped.
        if (begun_.ok() && !committed_) (void)db_.run("ROLLBACK");
    }
    const Result<void>& begun() const { return begun_; }
    Result<void> commit() {
        Result<SqlRows> done = db_.run("COMMIT");
        // Set only when COMMIT succeeded; after a failed one the destructor still rolls back.
        committed_ = done.ok();
        if (!done) return Failure{done.error()};
        return {};
    }

private:
    Database& db_;
    Result<void> begun_;
    bool committed_ = false;
};

// The form in which names are compared and kept unique: \"Ann\" and \"ANN\" both become \"ann\".
// Only the letters A to Z change, whatever the locale.
std::string folded(const std::string& name) {
    std::string lower = name;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// Keeps three cases apart: a failure, an empty optional when the key has no row, and the value.
Result<std::optional<std::string>> metaValue(Database& db, const std::string& key) {
    const Result<SqlRows> read = db.run("SELECT value FROM meta WHERE key = ?1", {V::of(key)});
    if (!read) return Failure{read.error()};
    if (read->empty()) return std::optional<std::string>{};
    return std::optional<std::string>{read->text(0, 0)};
}

// Adds to (or, negative, takes from) the bytes of recordings kept.
Result<SqlRows> countRecordings(Database& db, std::int64_t bytes) {
    // The value column is text, hence the casts there and back. Without a row the bytes become the
    // first total; with \"5000\" kept, -1200 leaves \"3800\". The sum is done in the statement
    // itself, so no total read earlier is written back.
    return db.run(
        "INSERT INTO meta (key, value) VALUES ('recording_bytes', ?1) ON CONFLICT (key) DO UPDATE "
        "SET value = CAST(CAST(meta.value AS BIGINT) + CAST(?2 AS BIGINT) AS TEXT)",
        {V::of(std::to_string(bytes)), V::of(std::to_string(bytes))});
}

// The place a game takes among the games the filter names, by rank key then id.
std::int64_t placeAmong(Database& db, const char* sql, const std::string& key, std::int64_t id,
                        const std::string& boardValue) {
    // The statement counts the games ahead, so two ahead give place 3. A failed count gives 0,
    // which is no place, and does not fail the caller.
    const Result<SqlRows> count = db.run(sql, {V::of(boardValue), V::of(key), V::of(id)});
    return count && !count->empty() ? count->integer(0, 0) + 1 : 0;
}

}  // namespace

// Accepts 1 to 20 printable ASCII characters with no space at either end; spaces inside are
// allowed. Bytes above 127 fail one of the two comparisons whether char is signed or not.
bool isValidName(const std::string& name) {
    if (name.empty() || name.size() > 20 || name.front() == ' ' || name.back() == ' ') return false;
    for (const char c : name)
        if (c < ' ' || c > '~') return false;
    return true;
}

std::vector<std::string> boardSchemaSteps() { return sqliteSchemaSteps(); }

Board::Board(std::unique_ptr<Database> db) : db_(std::move(db)) {}

Result<Board> Board::open(const std::string& where) {
    Result<std::unique_ptr<Database>> opened = isPostgresAddress(where) ? openPostgres(where) : openSqlite(where);
    if (!opened) return Failure{opened.error()};
    Board board(std::move(*opened));
    Database& db = *board.db_;

    // Declared after board and so destroyed before it, which lets a rollback run while the
    // database is still there. All steps share this one transaction, so a failure halfway leaves
    // the old schema and version.
    Transaction upgrade(db);
    if (!upgrade.begun()) return Failure{upgrade.begun().error()};
    // Asked for before the version is read, so that servers starting together do not both act on
    // the same old version.
    if (Result<void> locked = db.lockForUpgrade(); !locked) return Failure{locked.error()};
    const Result<int> current = db.schemaVersion();
    if (!current) return Failure{current.error()};
    // Newer tables may hold what this server does not know, so it stops before changing anything.
    if (*current > boardSchemaVersion)
        return failure("the board's database has schema version " + std::to_string(*current) +
                       ", newer than this server's " + std::to_string(boardSchemaVersion));
    const std::vector<std::string> steps = db.schemaSteps();
    // Step n leads from version n to n + 1: a database at version 2 starts with steps[2], a new
    // one at 0 runs them all. New steps therefore go at the end, and the list needs at least
    // boardSchemaVersion entries.
    for (int step = *current; step < boardSchemaVersion; ++step)
        if (Result<void> done = db.script(steps[static_cast<std::size_t>(step)]); !done) return Failure{done.error()};
    if (*current < boardSchemaVersion)
        if (Result<void> done = db.setSchemaVersion(boardSchemaVersion); !done) return Failure{done.error()};
    // Each start offers a new key, but a key already kept wins. That is why the key is read back
    // below and not taken from here.
    const Result<SqlRows> key = db.run("INSERT INTO meta (key, value) VALUES ('daily_key', ?1) ON CONFLICT DO NOTHING",
                                       {V::of(newSecret() + newSecret())});
    if (!key) return Failure{key.error()};
    if (Result<void> done = upgrade.commit(); !done) return Failure{done.error()};
    const Result<std::optional<std::string>> dailyKey = metaValue(db, "daily_key");
    if (!dailyKey) return Failure{dailyKey.error()};
    board.dailyKey_ = dailyKey->value_or("");
    return board;
}

// Defined where Database.h is included, since destroying the owned database needs its whole type.
Board::Board(Board&& other) noexcept = default;
Board& Board::operator=(Board&& other) noexcept = default;
Board::~Board() = default;

// Makes at most three tries, and tries again only after a conflict. A refused sender is an outcome
// and not a failure, so it returns at once. Each try has its own transaction, already rolled back
// when the next begins.
Result<AddOutcome> Board::add(const VerifiedGame& game, const Sender& sender, const Arrival& arrival) {
    // Another server may take the game's or the name's unique key first: then
    // the next try finds what it kept.
    for (int attempt = 1;; ++attempt) {
        Result<AddOutcome> outcome = tryAdd(game, sender, arrival);
        if (outcome || attempt == 3 || !db_->lastFailureWasConflict()) return outcome;
    }
}

Result<AddOutcome> Board::tryAdd(const VerifiedGame& game, const Sender& sender, const Arrival& arrival) {
    Database& db = *db_;
    AddOutcome outcome;
    // Checked before the transaction, so a bad name costs no database work.
    if (!isValidName(sender.name)) {
        outcome.refusal = SenderRefusal::badName;
        return outcome;
    }
    Transaction transaction(db);
    if (!transaction.begun()) return Failure{transaction.begun().error()};

    const bool daily = game.seed == arrival.daySeed;
    StoredGame& stored = outcome.stored;
    stored.board = daily ? "daily " + arrival.day : "seed " + std::to_string(game.seed);
    // SQL compares this text to order games, so the order of the texts has to be the order of
    // rank.
    const std::string key = rankText({game.score, game.level, game.total, 0});

    // The identity finds a game that was sent before. The left join finds no row in daily_firsts
    // for a game that is not its name's first of the day, which gives 1 in the third column.
    const Result<SqlRows> known = db.run(
        "SELECT g.id, g.day, CASE WHEN f.game_id IS NULL THEN 1 ELSE 0 END FROM games g "
        "LEFT JOIN daily_firsts f ON f.game_id = g.id WHERE g.identity = ?1",
        {V::of(game.identity)});
    if (!known) return Failure{known.error()};
    std::int64_t gameId = 0;
    std::string day;
    // A game already kept is only described again: nothing is written, and neither name nor secret
    // is checked. The transaction then simply rolls back.
    if (!known->empty()) {
        stored.alreadyKept = true;
        gameId = known->integer(0, 0);
        day = known->text(0, 1);
        // Games off the daily boards have no daily_firsts row either, so the day must be there
        // before the third column means a further try.
        stored.furtherTry = !known->isNull(0, 1) && known->integer(0, 2) != 0;
        // The stored day decides and not today's arrival, so a daily game sent again a day later
        // stays on its first board.
        if (!known->isNull(0, 1)) stored.board = "daily " + day;
        else stored.board = "seed " + std::to_string(game.seed);
    } else {
        // Asked before the name is looked up, so a refused name cannot add new games even with its
        // right secret.
        const Result<SqlRows> refused =
            db.run("SELECT 1 FROM refused_names WHERE folded = ?1", {V::of(folded(sender.name))});
        if (!refused) return Failure{refused.error()};
        if (!refused->empty()) {
            outcome.refusal = SenderRefusal::refusedName;
            return outcome;
        }
        const Result<SqlRows> name =
            db.run("SELECT id, secret_hash FROM names WHERE folded = ?1", {V::of(folded(sender.name))});
        if (!name) return Failure{name.error()};
        std::int64_t nameId = 0;
        if (!name->empty()) {
            nameId = name->integer(0, 0);
            // A name that exists takes games only with its secret. Only the hash is stored, so the
            // hashes are compared.
            if (!sender.secret || !sameBytes(secretHash(*sender.secret), name->text(0, 1))) {
                outcome.refusal = SenderRefusal::wrongSecret;
                return outcome;
            }
        } else {
            // A new name gets its secret here. The database keeps just the hash, so this outcome
            // is the one chance to hand the secret over.
            stored.secret = newSecret();
            const Result<SqlRows> created =
                db.run("INSERT INTO names (name, folded, secret_hash, created) VALUES (?1, ?2, ?3, ?4) RETURNING id",
                       {V::of(sender.name), V::of(folded(sender.name)), V::blob(secretHash(*stored.secret)),
                        V::of(arrival.seconds)});
            if (!created) return Failure{created.error()};
            nameId = created->integer(0, 0);
        }

        const Result<std::optional<std::string>> keptText = metaValue(db, "recording_bytes");
        if (!keptText) return Failure{keptText.error()};
        const std::int64_t kept = *keptText ? std::stoll(**keptText) : 0;
        const auto size = static_cast<std::int64_t>(game.recording.size());
        // Over the budget the game is still kept and ranked, only without its recording. With a
        // budget of 1000 and 900 kept, 100 bytes fit and 101 do not.
        const bool keepRecording = kept + size <= recordingBudget_;
        const Result<SqlRows> inserted = db.run(
            "INSERT INTO games (identity, name_id, seed, ending, score, level, total, strength, speed,"
            " gold, experience, rank_key, version, arrived, day, recording, recording_size)"
            " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17) RETURNING id",
            {V::of(game.identity), V::of(nameId), V::of(std::int64_t{game.seed}), V::of(game.ending),
             V::of(double{game.score}), V::of(double{game.level}), V::of(double{game.total}),
             V::of(double{game.strength}), V::of(double{game.speed}), V::of(double{game.gold}),
             V::of(double{game.experience}), V::of(key), V::of(game.version), V::of(arrival.seconds),
             daily ? V::of(arrival.day) : V::null(), keepRecording ? V::blob(game.recording) : V::null(),
             V::of(keepRecording ? size : std::int64_t{0})});
        if (!inserted) return Failure{inserted.error()};
        gameId = inserted->integer(0, 0);
        // The row stores size 0 when the recording was left out, so a later removal takes off just
        // what was added here.
        if (keepRecording)
            if (Result<SqlRows> counted = countRecordings(db, size); !counted) return Failure{counted.error()};
        if (daily) {
            // The unique key on day and name decides which of a name's games came first.
            const Result<SqlRows> first = db.run(
                "INSERT INTO daily_firsts (day, name_id, game_id, rank_key) VALUES (?1, ?2, ?3, ?4) "
                "ON CONFLICT (day, name_id) DO NOTHING RETURNING game_id",
                {V::of(arrival.day), V::of(nameId), V::of(gameId), V::of(key)});
            if (!first) return Failure{first.error()};
            // RETURNING gives no row when the insert met a conflict, so an empty answer means the
            // name already has a game on this day.
            stored.furtherTry = first->empty();
        }
        // An empty day stands for a game on a seed's board and chooses the count below.
        day = daily ? arrival.day : "";
        if (Result<void> done = transaction.commit(); !done) return Failure{done.error()};
    }
    stored.id = gameId;
    // Equal rank keys go to the smaller id, the game kept earlier. With two better games and one
    // equal but earlier, the place is 4. A further try is counted against the day's first games,
    // though it is not one of them.
    if (!day.empty())
        stored.place = placeAmong(db,
                                  "SELECT count(*) FROM daily_firsts WHERE day = ?1 AND "
                                  "(rank_key > ?2 OR (rank_key = ?2 AND game_id < ?3))",
                                  key, gameId, day);
    else
        stored.place = placeAmong(db,
                                  "SELECT count(*) FROM games WHERE seed = CAST(?1 AS BIGINT) AND day IS NULL AND "
                                  "(rank_key > ?2 OR (rank_key = ?2 AND id < ?3))",
                                  key, gameId, std::to_string(game.seed));
    return outcome;
}

Result<std::vector<BoardRow>> Board::list(const BoardQuery& query) {
    const char* sql = nullptr;
    switch (query.kind) {
        // The further column sorts 0 before 1, so each name's first game comes ahead of all
        // further tries, however good those are.
        case BoardQuery::Kind::day:
            sql =
                "SELECT g.id, n.name, g.ending, g.score, g.level, g.total, g.seed, g.arrived,"
                " CASE WHEN f.game_id IS NULL THEN 1 ELSE 0 END AS further "
                "FROM games g JOIN names n ON n.id = g.name_id LEFT JOIN daily_firsts f ON f.game_id = g.id "
                "WHERE g.day = ?1 ORDER BY further, g.rank_key DESC, g.id LIMIT ?2 OFFSET ?3";
            break;
        case BoardQuery::Kind::allTime:
            // The board has no day or seed to filter by, but all three statements get the same
            // three parameters. The condition on ?1 uses the first one, gives it a type and holds
            // for any text.
            sql =
                "SELECT g.id, n.name, g.ending, g.score, g.level, g.total, g.seed, g.arrived, 0 "
                "FROM daily_firsts f JOIN games g ON g.id = f.game_id JOIN names n ON n.id = g.name_id "
                "WHERE CAST(?1 AS TEXT) IS NOT NULL ORDER BY f.rank_key DESC, f.game_id LIMIT ?2 OFFSET ?3";
            break;
        // Games on a daily board are left out by the day, even when their seed is the one asked
        // for.
        case BoardQuery::Kind::seed:
            sql =
                "SELECT g.id, n.name, g.ending, g.score, g.level, g.total, g.seed, g.arrived, 0 "
                "FROM games g JOIN names n ON n.id = g.name_id WHERE g.seed = CAST(?1 AS BIGINT) AND g.day IS NULL "
                "ORDER BY g.rank_key DESC, g.id LIMIT ?2 OFFSET ?3";
            break;
    }
    // A negative or too large limit becomes a full page, while 0 stays 0 and gives an empty list.
    const std::int64_t limit = query.limit < 0 || query.limit > boardPageLimit ? boardPageLimit : query.limit;
    const std::int64_t offset = query.offset < 0 ? 0 : query.offset;
    const Result<SqlRows> rows =
        db_->run(sql, {V::of(query.kind == BoardQuery::Kind::seed ? std::to_string(query.seed) : query.day),
                       V::of(limit), V::of(offset)});
    if (!rows) return Failure{rows.error()};
    std::vector<BoardRow> list;
    for (std::size_t i = 0; i < rows->size(); ++i) {
        BoardRow row;
        row.id = rows->integer(i, 0);
        row.name = rows->text(i, 1);
        row.ending = rows->text(i, 2);
        row.score = static_cast<float>(rows->real(i, 3));
        row.level = static_cast<float>(rows->real(i, 4));
        row.total = static_cast<float>(rows->real(i, 5));
        row.seed = static_cast<std::uint32_t>(rows->integer(i, 6));
        row.arrived = rows->integer(i, 7);
        row.furtherTry = rows->integer(i, 8) != 0;
        // Counted from the start of the whole list: with offset 50 the third row gets 50 + 2 + 1 =
        // 53. This holds because further tries, which get 0, come after all placed rows.
        row.place = row.furtherTry ? 0 : offset + static_cast<std::int64_t>(list.size()) + 1;
        list.push_back(std::move(row));
    }
    return list;
}

// The optional is empty both for an unknown id and for a game kept without its recording; only a
// database error is a failure.
Result<std::optional<Board::Recording>> Board::recording(std::int64_t id) {
    const Result<SqlRows> read =
        db_->run("SELECT recording, day FROM games WHERE id = ?1 AND recording IS NOT NULL", {V::of(id)});
    if (!read) return Failure{read.error()};
    if (read->empty()) return std::optional<Recording>{};
    return std::optional<Recording>{Recording{read->text(0, 0), read->text(0, 1)}};
}

// Without an owner the game is removed unchecked, so the caller must have settled the right to do
// so. False covers an unknown game and a wrong name or secret alike.
Result<bool> Board::removeGame(std::int64_t id, const std::optional<Sender>& owner) {
    Database& db = *db_;
    Transaction transaction(db);
    if (!transaction.begun()) return Failure{transaction.begun().error()};
    const Result<SqlRows> find = db.run(
        "SELECT n.folded, n.secret_hash, g.recording_size FROM games g "
        "JOIN names n ON n.id = g.name_id WHERE g.id = ?1",
        {V::of(id)});
    if (!find) return Failure{find.error()};
    if (find->empty()) return false;
    if (owner && (folded(owner->name) != find->text(0, 0) || !owner->secret ||
                  !sameBytes(secretHash(*owner->secret), find->text(0, 1))))
        return false;
    // Read before the delete, after which the row can no longer tell it.
    const std::int64_t size = find->integer(0, 2);
    if (Result<SqlRows> removed = db.run("DELETE FROM games WHERE id = ?1", {V::of(id)}); !removed)
        return Failure{removed.error()};
    if (Result<SqlRows> counted = countRecordings(db, -size); !counted) return Failure{counted.error()};
    if (Result<void> done = transaction.commit(); !done) return Failure{done.error()};
    return true;
}

// As in removeGame, a missing secret means no check, and false covers both an unknown name and a
// wrong secret.
Result<bool> Board::removeName(const std::string& name, const std::optional<std::string>& secret) {
    Database& db = *db_;
    Transaction transaction(db);
    if (!transaction.begun()) return Failure{transaction.begun().error()};
    const Result<SqlRows> find = db.run("SELECT id, secret_hash FROM names WHERE folded = ?1", {V::of(folded(name))});
    if (!find) return Failure{find.error()};
    if (find->empty()) return false;
    if (secret && !sameBytes(secretHash(*secret), find->text(0, 1))) return false;
    const std::int64_t nameId = find->integer(0, 0);
    // SUM over no rows is null, so COALESCE gives 0 for a name without games. It must run before
    // the delete, while the games can still be found by name.
    const Result<SqlRows> sizes =
        db.run("SELECT COALESCE(SUM(recording_size), 0) FROM games WHERE name_id = ?1", {V::of(nameId)});
    if (!sizes) return Failure{sizes.error()};
    const std::int64_t size = sizes->empty() ? 0 : sizes->integer(0, 0);
    if (Result<SqlRows> removed = db.run("DELETE FROM names WHERE id = ?1", {V::of(nameId)}); !removed)
        return Failure{removed.error()};
    // Takes off the bytes of all the name's games, which is right only as long as deleting the
    // name's row takes its games with it.
    if (Result<SqlRows> counted = countRecordings(db, -size); !counted) return Failure{counted.error()};
    if (Result<void> done = transaction.commit(); !done) return Failure{done.error()};
    return true;
}

// Refusing a name twice succeeds. It stops only new games in tryAdd; those already kept under the
// name stay listed.
Result<void> Board::refuseName(const std::string& name) {
    const Result<SqlRows> refused =
        db_->run("INSERT INTO refused_names (folded) VALUES (?1) ON CONFLICT DO NOTHING", {V::of(folded(name))});
    if (!refused) return Failure{refused.error()};
    return {};
}

// Gives the folded names, so capitals in what was passed to refuseName are not seen again here.
Result<std::vector<std::string>> Board::refusedNames() {
    const Result<SqlRows> list = db_->run("SELECT folded FROM refused_names ORDER BY folded");
    if (!list) return Failure{list.error()};
    std::vector<std::string> names;
    for (std::size_t row = 0; row < list->size(); ++row) names.push_back(list->text(row, 0));
    return names;
}

// RETURNING yields a row only for a name that was on the list, so false means there was nothing to
// lift.
Result<bool> Board::allowName(const std::string& name) {
    const Result<SqlRows> allowed =
        db_->run("DELETE FROM refused_names WHERE folded = ?1 RETURNING folded", {V::of(folded(name))});
    if (!allowed) return Failure{allowed.error()};
    return !allowed->empty();
}

Result<void> Board::backup(const std::string& path) { return db_->backup(path); }

}  // namespace grulk
