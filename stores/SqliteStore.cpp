/*
 * Keeps finished games in a SQLite database, ranked by score, level and aggregate, with recordings
 * for some of them. Opening checks whose database it is, picks the journal, brings the tables up
 * to date and takes in new lines of an old score file, in that order. A game's rank is also
 * written as twelve bytes that sort as the ranking does, and the tally table counts games by
 * prefixes of those bytes, so a place and its game are found without walking the games. Games and
 * tally must therefore change together, in one transaction.
 */
#include "stores/SqliteStore.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <utility>

#include <sqlite3.h>

namespace grulk {

namespace {

constexpr int busyMilliseconds = 1000;        // a busy store is waited on this long at most
constexpr std::size_t keyBytes = 12;          // score, level and total, 4 bytes each
constexpr std::int64_t keptRecordings = 100;  // the best 100 and the last 100
constexpr std::size_t longestLine = 4096;     // a longer line is no game's
// 64 MiB. An old recording above this is not read, and its game is imported without it.
constexpr std::size_t longestRecording = 64u << 20;
// Skipped lines beyond these are told of in one note with their number.
constexpr int skippedLinesNamed = 5;

// The tables of each version; upgrades[v] takes a store of version v to v + 1.
const char* const upgrades[] = {
    "CREATE TABLE games(id INTEGER PRIMARY KEY, line TEXT NOT NULL, score REAL NOT NULL,"
    " level REAL NOT NULL, aggregate REAL NOT NULL, name TEXT NOT NULL);"
    "CREATE INDEX games_by_rank ON games(score DESC, level DESC, aggregate DESC, id);"
    "CREATE TABLE recordings(game INTEGER PRIMARY KEY, bytes BLOB NOT NULL);"
    // How many games have each prefix of the ranking's key, a byte a level:
    // a game's place is a sum over at most 12 x 255 of these.
    "CREATE TABLE tally(prefix BLOB NOT NULL, digit INTEGER NOT NULL, games INTEGER NOT NULL,"
    " PRIMARY KEY(prefix, digit)) WITHOUT ROWID;"
    // How far each old score file was imported: its length, whole lines, and
    // the bytes before that length (to see it is still the same file).
    "CREATE TABLE imported(path TEXT PRIMARY KEY, length INTEGER NOT NULL, lines INTEGER NOT NULL,"
    " tail BLOB NOT NULL, refused INTEGER NOT NULL);",
};
// The upgrade loop indexes this table by version, so a new storeVersion needs its script here.
static_assert(std::size(upgrades) == storeVersion);

// The same order as the index games_by_rank, and as the byte keys with the earlier id first among
// equals. If one of them changes, the places counted from the tally no longer match the lists. It
// begins with a space because it is appended to a query.
const char* const byRank = " ORDER BY score DESC, level DESC, aggregate DESC, id";

// The ranking's order as bytes: a greater key ranks above.
void appendOrdered(std::string& key, float value) {
    if (value == 0) value = 0;  // -0 ranks as 0
    std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    // Floats sort as unsigned integers once the sign bit of the positives is set and the negatives
    // are inverted whole. So -2 (C0000000) becomes 3FFFFFFF, -1 (BF800000) becomes 407FFFFF, 1
    // (3F800000) becomes BF800000 and 2 (40000000) becomes C0000000.
    bits = (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
    // The highest byte goes first, so that comparing byte by byte compares the numbers.
    for (int shift = 24; shift >= 0; shift -= 8) key.push_back(static_cast<char>((bits >> shift) & 0xFF));
}

// Undoes appendOrdered for the four bytes from `at`, which must all be there. The cast to unsigned
// char keeps a byte above 7F from spreading its sign over the others.
float orderedValue(const std::string& key, std::size_t at) {
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < 4; ++i) bits = bits << 8 | static_cast<unsigned char>(key[at + i]);
    // A set top bit marks a value that was not negative: BF800000 gives back 3F800000, which is 1,
    // and 407FFFFF is inverted to BF800000, which is -1.
    bits = (bits & 0x80000000u) != 0 ? bits & 0x7FFFFFFFu : ~bits;
    return std::bit_cast<float>(bits);
}

// Score takes bytes 0 to 3, level 4 to 7 and aggregate 8 to 11, where idAtPlace reads them back;
// the earlier a value stands, the more it weighs.
std::string orderedKey(const RankKey& rank) {
    std::string key;
    appendOrdered(key, rank.score);
    appendOrdered(key, rank.level);
    appendOrdered(key, rank.aggregate);
    return key;
}

// Gives the stored columns the same single zero that the key has, since idAtPlace looks for a game
// by the values it decodes from the key.
float normal(float value) { return value == 0 ? 0.0f : value; }

bool isRecordingName(const std::string& name) {
    // The name comes out of a score file and is joined to a folder's path, so one with a slash or
    // a leading dot is refused. The length test comes before the subtraction of 4, which would
    // wrap round on a shorter name.
    return name.size() > 4 && name.size() < 200 && name.find('/') == std::string::npos && name[0] != '.' &&
           name.compare(name.size() - 4, 4, ".rec") == 0;
}

// A file's bytes, read through no link, when it is a regular file.
std::optional<std::string> readPlainFile(const std::string& path, std::size_t limit) {
    // O_NONBLOCK keeps the open from waiting on a pipe that has no writer; the test for a regular
    // file then turns it away.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat status {};
    std::optional<std::string> bytes;
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && static_cast<std::size_t>(status.st_size) <= limit) {
        bytes.emplace();
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            // The size was tested before the loop, but the file may grow while it is read. Past
            // the limit, or on an error, the part already read is thrown away, so the caller gets
            // the whole file or nothing.
            if (got < 0 || bytes->size() + static_cast<std::size_t>(got) > limit) {
                bytes.reset();
                break;
            }
            if (got == 0) break;
            bytes->append(buffer, static_cast<std::size_t>(got));
        }
    }
    ::close(fd);
    return bytes;
}

// Whether the folder is on a file system where WAL's shared memory cannot
// work between machines (NFS, SMB).
bool onNetworkFileSystem(const std::string& path) {
    // With no slash, npos + 1 wraps to 0 and the folder is empty, which is then asked about as
    // ".". "a/b" gives "a/".
    const std::string folder = path.substr(0, path.find_last_of('/') + 1);
    struct statfs about {};
    // When the system cannot tell, the file system is taken for a local one and WAL is tried.
    if (statfs(folder.empty() ? "." : folder.c_str(), &about) != 0) return false;
    const auto type = static_cast<unsigned long>(about.f_type);
    return type == 0x6969ul || type == 0x517Bul || type == 0xFF534D42ul || type == 0xFE534D42ul;
}

// The system's error of a failed read or write: SQLite keeps it with the file
// (the database's, or its WAL's) more surely than with the connection.
int lastSystemError(sqlite3* db) {
    int error = 0;
    sqlite3_file* journal = nullptr;
    // The journal file is asked first. Its pMethods is null while it is not open, and then there
    // is nothing to call.
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &journal) == SQLITE_OK && journal != nullptr &&
        journal->pMethods != nullptr)
        journal->pMethods->xFileControl(journal, SQLITE_FCNTL_LAST_ERRNO, &error);
    // Only when the journal has no error is the database file asked, and the connection last of
    // all.
    if (error == 0) sqlite3_file_control(db, "main", SQLITE_FCNTL_LAST_ERRNO, &error);
    return error != 0 ? error : sqlite3_system_errno(db);
}

// What a failed call was doing, told after SQLite's own message.
const char* doing(SqliteCall call) {
    switch (call) {
        case SqliteCall::opening: return "opening";
        case SqliteCall::preparing: return "preparing a statement";
        case SqliteCall::stepping: return "reading or writing";
        case SqliteCall::executing: return "running the store's tables";
    }
    return "";
}

}  // namespace

SqliteStore::SqliteStore(std::string path) : path_(std::move(path)) {}

SqliteStore::~SqliteStore() = default;

Failure SqliteStore::failed(SqliteCall call) {
    sqlite3* db = handle();
    // Extended codes are on, so the primary code is in the low byte: SQLITE_IOERR_READ is 266, and
    // 266 & 0xFF is 10, SQLITE_IOERR.
    const int code = sqlite3_errcode(db) & 0xFF;
    const int system = code == SQLITE_IOERR ? lastSystemError(db) : sqlite3_system_errno(db);
    if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB) {
        // Remembered beyond this message: open hands it to its caller, and chooseJournal uses it
        // to tell damage from a busy store.
        damaged_ = true;
        return failure(path_ + ": damaged (" + sqlite3_errmsg(db) + ")");
    }
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
        return failure(path_ + ": locked by another program for over a second");
    // A full disk is told as one even when no system error was kept.
    if (code == SQLITE_FULL) return failure(path_ + ": " + std::strerror(system != 0 ? system : ENOSPC));
    // A broken constraint or a mistake in the SQL is not the system's doing, so a system error
    // left from earlier must not be named for it; those fall through to SQLite's own words.
    if (system != 0 && code != SQLITE_CONSTRAINT && code != SQLITE_ERROR)
        return failure(path_ + ": " + std::strerror(system));
    return failure(path_ + ": " + sqlite3_errmsg(db) + " (" + doing(call) + ")");
}

Result<std::unique_ptr<SqliteStore>> SqliteStore::open(const StorePlace& place, std::vector<std::string>& notes,
                                                       bool& damaged) {
    // Set before the first return, so a failure to open the file at all is not taken for damage.
    damaged = false;
    // Created here, private, never through a link: SQLite gives its journal
    // and WAL files the database's mode.
    const int fd = ::open(place.path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) {
        // ELOOP is what O_NOFOLLOW answers when the last part of the path is a link.
        if (errno == ELOOP) return failure(place.path + ": a symbolic link, not followed");
        return failure(place.path + ": " + std::strerror(errno));
    }
    struct stat status {};
    const bool regular = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    // An empty file is a store to begin: private, as one created here.
    if (regular && status.st_size == 0 && status.st_uid == geteuid()) fchmod(fd, 0600);
    ::close(fd);
    if (!regular) return failure(place.path + ": not a regular file");
    std::unique_ptr<SqliteStore> store(new SqliteStore(place.path));
    // No create flag is needed: the file exists by now, and SQLite takes an empty file for an
    // empty database. The name is qualified because this class has an open of its own.
    Result<void> ready = store->SqliteConnection::open(
        place.path, {.followLinks = false, .busyMilliseconds = busyMilliseconds, .keepStatements = true});
    // The identity comes first because the later steps write: another program's database must be
    // refused before its journal mode or tables are touched. The import needs the tables that
    // upgrade makes. After a failure the remaining steps are passed over.
    if (ready) ready = store->checkIdentity();
    if (ready) ready = store->chooseJournal();
    if (ready) ready = store->upgrade();
    if (ready) ready = store->importOldScores(place, notes);
    if (!ready) {
        // Read here, before the return destroys the store that holds it.
        damaged = store->damaged_;
        return Failure{ready.error()};
    }
    return store;
}

Result<std::unique_ptr<SqliteStore>> SqliteStore::openEmpty(const std::string& path) {
    std::unique_ptr<SqliteStore> store(new SqliteStore(path));
    // A database in memory starts empty and belongs to this connection alone, so there is no
    // identity to check, no journal to choose and nothing to import.
    Result<void> ready = store->SqliteConnection::open(":memory:", {.create = true, .keepStatements = true});
    if (ready) ready = store->upgrade();
    if (!ready) return Failure{ready.error()};
    return store;
}

Result<std::int64_t> SqliteStore::count(const char* sql, std::int64_t value) {
    SqliteStatement statement(*this, sql);
    statement.bind(1, value);
    auto row = statement.step();
    if (!row) return Failure{row.error()};
    // A query without a row counts as 0.
    return *row ? statement.integer(0) : 0;
}

// Leaves another program's database and a newer Grulk's as they are.
Result<void> SqliteStore::checkIdentity() {
    // One read: another program may be creating the tables meanwhile.
    SqliteTransaction reading(*this);
    if (auto begun = reading.beginReading(); !begun) return begun;
    auto id = count("PRAGMA application_id", 0);
    if (!id) return Failure{id.error()};
    auto version = count("PRAGMA user_version", 0);
    if (!version) return Failure{version.error()};
    auto tables = count("SELECT count(*) FROM sqlite_master WHERE ?1 = ?1", 0);
    if (!tables) return Failure{tables.error()};
    // A store's own id passes, and so does an id of 0 with no tables, which is a database just
    // begun. An id of 0 with tables in it belongs to someone else.
    if (*id != storeApplicationId && (*id != 0 || *tables != 0))
        return failure(path_ + ": another program's database, left as it is");
    if (*version > storeVersion)
        return failure(path_ + ": the store of a newer Grulk (version " + std::to_string(*version) +
                       "), left as it is");
    return reading.commit();
}

Result<void> SqliteStore::chooseJournal() {
    const char* mode = onNetworkFileSystem(path_) ? "PRAGMA journal_mode=DELETE" : "PRAGMA journal_mode=WAL";
    SqliteStatement statement(*this, mode);
    auto row = statement.step();
    // Busy: another program is changing it; the mode it chose stays.
    if (!row) return damaged_ ? Result<void>(Failure{row.error()}) : Result<void>();
    // Where WAL cannot be had, the rollback journal stays (SQLite's default).
    if (*row && statement.text(0) == "wal") return exec("PRAGMA synchronous=NORMAL");
    return {};
}

Result<void> SqliteStore::upgrade() {
    auto version = count("PRAGMA user_version", 0);
    if (!version) return Failure{version.error()};
    // The usual start ends here, without asking for the write lock.
    if (*version == storeVersion) return {};
    SqliteTransaction transaction(*this);
    if (auto begun = transaction.begin(); !begun) return begun;
    // Another program may have upgraded it while this one waited.
    version = count("PRAGMA user_version", 0);
    if (!version) return Failure{version.error()};
    if (*version > storeVersion) return checkIdentity();
    // Starts from the version read under the write lock, so a script another program has already
    // run is not run again.
    for (auto step = *version; step < storeVersion; ++step)
        if (auto done = exec(upgrades[step]); !done) return done;
    const std::string stamp = "PRAGMA application_id=" + std::to_string(storeApplicationId) +
                              ";PRAGMA user_version=" + std::to_string(storeVersion);
    if (auto done = exec(stamp); !done) return done;
    return transaction.commit();
}

// Must run inside the caller's transaction: it writes the game, twelve rows of the tally and
// perhaps a recording, and half of that would put the places wrong.
Result<std::int64_t> SqliteStore::insertGame(const std::string& line, const RankKey& key, const std::string& name,
                                             const std::optional<std::string>& recording) {
    SqliteStatement insert(*this, "INSERT INTO games(line, score, level, aggregate, name) VALUES(?, ?, ?, ?, ?)");
    insert.bind(1, line)
        .bind(2, static_cast<double>(normal(key.score)))
        .bind(3, static_cast<double>(normal(key.level)))
        .bind(4, static_cast<double>(normal(key.aggregate)))
        .bind(5, name);
    if (auto done = insert.run(); !done) return Failure{done.error()};
    // Read right after the game's insert, before another insert can replace it.
    const std::int64_t id = lastInsertRowid();
    const std::string ordered = orderedKey(key);
    SqliteStatement tally(
        *this, "INSERT INTO tally VALUES(?, ?, 1) ON CONFLICT(prefix, digit) DO UPDATE SET games = games + 1");
    // Adds the game to one count at each depth. A key that begins C0 12 raises the count of digit
    // C0 under the empty prefix, then that of digit 12 under the prefix C0, and so on to the last
    // byte.
    for (std::size_t depth = 0; depth < keyBytes; ++depth) {
        // Without the unsigned cast a byte such as C0 could be stored as -64 instead of 192 and
        // sort below the small ones.
        tally.bindBlob(1, ordered.substr(0, depth)).bind(2, std::int64_t{static_cast<unsigned char>(ordered[depth])});
        if (auto done = tally.run(); !done) return Failure{done.error()};
    }
    if (recording) {
        SqliteStatement keep(*this, "INSERT INTO recordings VALUES(?, ?)");
        keep.bind(1, id).bindBlob(2, *recording);
        if (auto done = keep.run(); !done) return Failure{done.error()};
    }
    return id;
}

// The games whose key is above this one's or equal to it.
Result<std::int64_t> SqliteStore::gamesAbove(const std::string& key) {
    SqliteStatement sum(*this, "SELECT coalesce(sum(games), 0) FROM tally WHERE prefix = ? AND digit > ?");
    std::int64_t above = 0;
    // A greater key first differs from this one at exactly one depth, with a larger byte there. It
    // is counted at that depth and no other, so the sums do not overlap.
    for (std::size_t depth = 0; depth < keyBytes; ++depth) {
        sum.bindBlob(1, key.substr(0, depth)).bind(2, std::int64_t{static_cast<unsigned char>(key[depth])});
        auto row = sum.step();
        if (!row) return Failure{row.error()};
        above += sum.integer(0);
        sum.reset();
    }
    // The whole key as prefix and last digit gives the games that tie, this one included once it
    // is in the tally. The newest of the ties ranks last, so for a game just inserted the total is
    // its place: 3 above and 2 equal make it 5th.
    SqliteStatement equal(*this, "SELECT games FROM tally WHERE prefix = ? AND digit = ?");
    equal.bindBlob(1, key.substr(0, keyBytes - 1)).bind(2, std::int64_t{static_cast<unsigned char>(key[keyBytes - 1])});
    auto row = equal.step();
    if (!row) return Failure{row.error()};
    return above + (*row ? equal.integer(0) : 0);
}

Result<std::int64_t> SqliteStore::games() {
    SqliteStatement sum(*this, "SELECT coalesce(sum(games), 0) FROM tally WHERE prefix = ?");
    // Under the empty prefix a game is counted once, by its first byte, so this sum is the number
    // of games and matches what the places are counted from.
    sum.bindBlob(1, "");
    auto row = sum.step();
    if (!row) return Failure{row.error()};
    return sum.integer(0);
}

// The game at a place (from 1): down the tally a byte at a time, then the
// earlier of the ties.
Result<std::int64_t> SqliteStore::idAtPlace(std::int64_t place) {
    std::string key;
    // The place still to be found among the games under the prefix so far, from 1.
    std::int64_t left = place;
    SqliteStatement digits(*this, "SELECT digit, games FROM tally WHERE prefix = ? ORDER BY digit DESC");
    for (std::size_t depth = 0; depth < keyBytes; ++depth) {
        digits.bindBlob(1, key);
        bool found = false;
        for (;;) {
            auto row = digits.step();
            if (!row) return Failure{row.error()};
            if (!*row) break;
            // The digits come greatest first, so the best games are passed first. For place 5 with
            // counts of 3 and 4, the first digit is passed and leaves 2; 2 is within the 4, so the
            // second digit joins the key and the search goes on beneath it for the 2nd game.
            if (left <= digits.integer(1)) {
                key.push_back(static_cast<char>(digits.integer(0)));
                found = true;
                break;
            }
            left -= digits.integer(1);
        }
        // The loop usually stops at a row partway, and SQLite refuses new values for a statement
        // that has not been reset.
        digits.reset();
        // Reached when the place is beyond the last game. No game has the id 0, as SQLite numbers
        // these rows from 1.
        if (!found) return std::int64_t{0};
    }
    SqliteStatement tie(
        *this, "SELECT id FROM games WHERE score = ? AND level = ? AND aggregate = ? ORDER BY id LIMIT 1 OFFSET ?");
    // The columns were bound from floats widened to double, which is exact, so the same floats
    // decoded from the key compare equal. What is left counts from 1 among the ties, and OFFSET
    // from 0.
    tie.bind(1, static_cast<double>(orderedValue(key, 0)))
        .bind(2, static_cast<double>(orderedValue(key, 4)))
        .bind(3, static_cast<double>(orderedValue(key, 8)))
        .bind(4, left - 1);
    auto row = tie.step();
    if (!row) return Failure{row.error()};
    return *row ? tie.integer(0) : 0;
}

// A game just kept at `place` may push one game out of the best 100 and one
// out of the last 100: each loses its recording unless the other list holds it.
Result<void> SqliteStore::dropRecordingsLeavingTheKept(std::int64_t place) {
    struct Row {
        std::int64_t id = 0;
        RankKey key;
    };
    // Offsets count from 0: keptRecordings - 1 is the 100th row, the last one inside a list, and
    // keptRecordings is the 101st, the first one outside. With too few games there is no such row,
    // and nothing is dropped.
    const auto rowOf = [&](const std::string& order, std::int64_t offset) -> Result<std::optional<Row>> {
        SqliteStatement pick(*this, "SELECT id, score, level, aggregate FROM games" + order + " LIMIT 1 OFFSET ?");
        pick.bind(1, offset);
        auto row = pick.step();
        if (!row) return Failure{row.error()};
        if (!*row) return std::optional<Row>();
        return std::optional<Row>(Row{pick.integer(0),
                                      {static_cast<float>(pick.real(1)), static_cast<float>(pick.real(2)),
                                       static_cast<float>(pick.real(3)), pick.integer(0)}});
    };
    const auto drop = [&](std::int64_t id) {
        SqliteStatement remove(*this, "DELETE FROM recordings WHERE game = ?");
        remove.bind(1, id);
        return remove.run();
    };
    const std::string byAge = " ORDER BY id DESC";
    auto lastKept = rowOf(byAge, keptRecordings - 1);
    auto bestKept = rowOf(byRank, keptRecordings - 1);
    if (!lastKept) return Failure{lastKept.error()};
    if (!bestKept) return Failure{bestKept.error()};
    // The 101st newest game has just left the last 100. It loses its recording only if the 100th
    // best ranks above it, which means it is not among the best either.
    auto leftTheLast = rowOf(byAge, keptRecordings);
    if (!leftTheLast) return Failure{leftTheLast.error()};
    if (*leftTheLast && *bestKept && ranksAbove((*bestKept)->key, (*leftTheLast)->key))
        if (auto done = drop((*leftTheLast)->id); !done) return done;
    // A game placed below the best 100 pushed nobody out of them.
    if (place > keptRecordings) return {};
    auto leftTheBest = rowOf(byRank, keptRecordings);
    if (!leftTheBest) return Failure{leftTheBest.error()};
    // Ids grow with time, so an id below that of the 100th newest game lies outside the last 100
    // too.
    if (*leftTheBest && *lastKept && (*leftTheBest)->id < (*lastKept)->id)
        if (auto done = drop((*leftTheBest)->id); !done) return done;
    return {};
}

// The line is read before the transaction, so a bad one never takes the write lock. The game is
// inserted before its place is counted, since gamesAbove relies on finding it among its equals. A
// failure on the way returns early and the transaction undoes it all.
Result<KeptPlace> SqliteStore::keep(const std::string& scoreLine, const std::string& name,
                                    const std::optional<std::string>& recording) {
    auto read = readScoreLine(scoreLine);
    if (!read) return failure("not a game's score line: " + read.error());
    SqliteTransaction transaction(*this);
    if (auto begun = transaction.begin(); !begun) return Failure{begun.error()};
    auto id = insertGame(scoreLine, read->key, name, recording);
    if (!id) return Failure{id.error()};
    auto place = gamesAbove(orderedKey(read->key));
    if (!place) return Failure{place.error()};
    auto all = games();
    if (!all) return Failure{all.error()};
    if (auto dropped = dropRecordingsLeavingTheKept(*place); !dropped) return Failure{dropped.error()};
    if (auto done = transaction.commit(); !done) return Failure{done.error()};
    // The id goes back to the caller so that complete can find this game again.
    return KeptPlace{*place, *all, *id};
}

// Fills in the name and the final recording of a game that keep has already stored. Score and rank
// stay as they were, so the tally needs no change.
Result<void> SqliteStore::complete(const KeptPlace& kept, const std::string& scoreLine, const std::string& name,
                                   const std::optional<std::string>& recording) {
    SqliteTransaction transaction(*this);
    if (auto begun = transaction.begin(); !begun) return begun;
    // The line must match as well as the id, in case the id now belongs to another game.
    SqliteStatement rename(*this, "UPDATE games SET name = ? WHERE id = ? AND line = ?");
    rename.bind(1, name).bind(2, kept.id).bind(3, scoreLine);
    if (auto done = rename.run(); !done) return done;
    // An UPDATE that finds no row is no error to SQLite, so the count of changed rows is asked. It
    // must be read before the next statement changes it.
    if (changes() == 0) return failure(path_ + ": the game kept at its ending is no longer there");
    if (recording) {
        // An UPDATE, not an INSERT: a game whose recording has been dropped meanwhile does not get
        // one again.
        SqliteStatement replace(*this, "UPDATE recordings SET bytes = ? WHERE game = ?");
        replace.bindBlob(1, *recording).bind(2, kept.id);
        if (auto done = replace.run(); !done) return done;
    }
    return transaction.commit();
}

Result<void> SqliteStore::forEachRanked(std::optional<std::int64_t> limit,
                                        const std::function<void(const KeptGame&)>& take) {
    SqliteStatement list(*this, std::string("SELECT line, name, EXISTS(SELECT 1 FROM recordings WHERE game = id)"
                                            " FROM games") +
                                    byRank + " LIMIT ?");
    // SQLite reads a negative LIMIT as no limit.
    list.bind(1, limit ? *limit : std::int64_t{-1});
    // One object serves all the rows, so `take` must copy whatever it wants to hold beyond its
    // call.
    KeptGame game;
    for (;;) {
        auto row = list.step();
        if (!row) return Failure{row.error()};
        if (!*row) return {};
        auto read = readScoreLine(list.text(0));
        // Stops at the first line that cannot be read; the games before it have already been
        // handed over.
        if (!read) return failure(path_ + ": damaged (a game's line: " + read.error() + ")");
        game.place += 1;
        game.score = std::move(*read);
        game.name = list.text(1);
        game.hasRecording = list.integer(2) != 0;
        take(game);
    }
}

// Ids follow the order of insertion, so the games come as they were kept, oldest first.
Result<void> SqliteStore::forEachPlayed(const std::function<void(const std::string& line)>& take) {
    SqliteStatement list(*this, "SELECT line FROM games ORDER BY id");
    for (;;) {
        auto row = list.step();
        if (!row) return Failure{row.error()};
        if (!*row) return {};
        take(list.text(0));
    }
}

Result<std::string> SqliteStore::recordingAt(std::int64_t place) {
    auto all = games();
    if (!all) return Failure{all.error()};
    // Checked first, because idAtPlace expects a place that exists, and so that a wrong number
    // gets a message of its own.
    if (place < 1 || place > *all)
        return failure("there is no game at place " + std::to_string(place) + " (" + std::to_string(*all) +
                       (*all == 1 ? " kept game)" : " kept games)"));
    auto id = idAtPlace(place);
    if (!id) return Failure{id.error()};
    SqliteStatement recording(*this, "SELECT bytes FROM recordings WHERE game = ?");
    recording.bind(1, *id);
    auto row = recording.step();
    if (!row) return Failure{row.error()};
    if (!*row)
        return failure("the game at place " + std::to_string(place) +
                       " has no recording kept: those of the best 100 and the last 100 games are kept");
    // Reads the blob by its length, so zero bytes in a recording do not cut it short.
    return recording.text(0);
}

// Goes on from where the last import stopped, as noted in the table imported. The games and the
// new stopping point are committed together, so a failure or an interruption neither loses a line
// nor imports it twice. A file that is missing or cannot be opened is no failure of the store.
Result<void> SqliteStore::importOldScores(const StorePlace& place, std::vector<std::string>& notes) {
    if (place.oldScores.empty()) return {};
    const int fd = ::open(place.oldScores.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return {};  // none, or none that can be read: nothing to import
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat status {};
    if (fstat(fd, &status) != 0) return {};
    if (!S_ISREG(status.st_mode)) {
        notes.push_back(place.oldScores + ": not a regular file, so nothing of it is imported");
        return {};
    }
    // Taken once: lines appended while the import runs are left for the next one.
    const auto size = static_cast<std::size_t>(status.st_size);
    // Gives fewer bytes than asked when the file ends early or cannot be read; callers judge by
    // the length. It reads at a given position, so the pieces and the tail do not disturb one
    // another.
    const auto bytesAt = [&](std::size_t from, std::size_t count) {
        std::string bytes(count, '\0');
        std::size_t got = 0;
        while (got < count) {
            const ssize_t n = pread(fd, bytes.data() + got, count - got, static_cast<off_t>(from + got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        bytes.resize(got);
        return bytes;
    };
    // Takes the write lock before looking at the earlier import, so two programs starting together
    // do not both bring in the same lines.
    SqliteTransaction transaction(*this);
    if (auto begun = transaction.begin(); !begun) return begun;
    SqliteStatement seen(*this, "SELECT length, lines, tail, refused FROM imported WHERE path = ?");
    seen.bind(1, place.oldScores);
    auto row = seen.step();
    if (!row) return Failure{row.error()};
    std::size_t from = 0;
    std::int64_t number = 0;
    if (*row) {
        // Still the file it was (then only what was appended is new), or another.
        const auto length = static_cast<std::size_t>(seen.integer(0));
        const std::string tail = seen.text(2);
        // The file counts as the same if it is no shorter and still has the remembered bytes just
        // before the old end. With a length of 1000 and a tail of 64, bytes 936 to 999 are
        // compared. Otherwise it is read from its start as a new file.
        const bool same = length <= size && tail.size() <= length && bytesAt(length - tail.size(), tail.size()) == tail;
        // A file refused before stays refused while it is the same, however much it grows.
        if (same && (seen.integer(3) != 0 || length == size)) return transaction.commit();
        if (same) {
            from = length;
            number = seen.integer(1);
        }
    }
    std::int64_t imported = 0;
    std::int64_t skipped = 0;
    bool refused = false;
    // Read a piece at a time: a line over 4 KiB is no game's, and only its
    // first 4 KiB are held.
    std::size_t at = from;  // the end of the last whole line
    // Holds the line in hand across pieces, as a line may begin in one and end in the next.
    std::string line;
    bool tooLong = false;
    const auto take = [&]() -> Result<void> {
        // The count goes on from the earlier import, so the header is looked for only at the true
        // start of the file, and the notes give line numbers of the whole file.
        if (++number == 1) {
            if (line == scoresHeader) return {};
            notes.push_back(place.oldScores + " is not a score file: nothing imported from it");
            refused = true;
            return {};
        }
        auto read = tooLong ? Result<ScoreFields>(failure("a line of over 4 KiB")) : readScoreLine(line);
        if (!read) {
            if (++skipped <= skippedLinesNamed)
                notes.push_back("line " + std::to_string(number) + " of " + place.oldScores +
                                " is not a game's score, skipped (" + read.error() + ")");
            return {};
        }
        std::optional<std::string> recording;
        // The recording's name is the eleventh field. If it has another form, or the file cannot
        // be read whole, the game is still imported, without a recording.
        if (read->namesRecording && isRecordingName(read->fields[10]))
            recording = readPlainFile(place.oldGames + "/" + read->fields[10], longestRecording);
        auto id = insertGame(line, read->key, place.importedName, recording);
        if (!id) return Failure{id.error()};
        ++imported;
        return {};
    };
    for (std::size_t offset = from; offset < size && !refused;) {
        const std::string piece = bytesAt(offset, std::min<std::size_t>(size - offset, 1 << 20));
        // Nothing could be read although the size promised more. The import ends there, and `at`
        // still marks the last whole line.
        if (piece.empty()) break;
        for (std::size_t start = 0; start < piece.size() && !refused;) {
            const std::size_t end = piece.find('\n', start);
            const std::size_t stop = end == std::string::npos ? piece.size() : end;
            // Once too long, the line gets no more text, but its end is still looked for, so the
            // next line starts in the right place.
            if (line.size() + (stop - start) > longestLine) tooLong = true;
            if (!tooLong) line.append(piece, start, stop - start);
            // No newline in the rest of this piece: what was gathered waits in `line` for the next
            // one.
            if (end == std::string::npos) break;
            if (auto done = take(); !done) return done;
            // Moves only past a finished line: a newline at byte 9 of the first piece gives 10. A
            // last line still without its newline is thus read again next time.
            at = offset + end + 1;
            line.clear();
            tooLong = false;
            start = end + 1;
        }
        offset += piece.size();
    }
    // Marks the whole file as dealt with, so that the unfinished-line note below is not given for
    // it.
    if (refused) at = size;
    if (skipped > skippedLinesNamed)
        notes.push_back(std::to_string(skipped - skippedLinesNamed) + " more lines of " + place.oldScores + " skipped");
    // On later starts that import nothing the note is not repeated.
    if (at < size && (imported > 0 || !*row))
        notes.push_back("the last line of " + place.oldScores + " is not whole yet: it is left for the next start");
    const std::size_t length = at;
    // The last 64 bytes of what was imported, or all of it if shorter, are what the next start
    // compares.
    const std::size_t tailFrom = length > 64 ? length - 64 : 0;
    SqliteStatement record(*this, "INSERT OR REPLACE INTO imported VALUES(?, ?, ?, ?, ?)");
    record.bind(1, place.oldScores)
        .bind(2, static_cast<std::int64_t>(length))
        .bind(3, number)
        .bindBlob(4, bytesAt(tailFrom, length - tailFrom))
        .bind(5, std::int64_t{refused});
    if (auto done = record.run(); !done) return done;
    if (auto done = transaction.commit(); !done) return done;
    // Told only after the commit, so the note never speaks of games that were rolled back.
    if (imported > 0)
        notes.push_back(std::to_string(imported) + " kept games imported from " + place.oldScores + " into " + path_ +
                        " (the old file is left as it is, and no longer written)");
    return {};
}

namespace {

bool nameTaken(const std::string& path) {
    struct stat status {};
    // lstat sees a link itself, so one that points nowhere still takes the name. An error other
    // than ENOENT leaves the matter open and counts as taken, while an empty path does not.
    return !path.empty() && (lstat(path.c_str(), &status) == 0 || errno != ENOENT);
}

}  // namespace

bool keepsAnything(const StorePlace& place) { return nameTaken(place.path) || nameTaken(place.oldScores); }

// Renames the database and its side files to a name not yet used and returns that name.
Result<std::string> moveStoreAside(const std::string& path) {
    const auto free = [](const std::string& name) {
        struct stat status {};
        // The side files' names must be free too, as they move along with the database under the
        // same new name.
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            if (lstat((name + suffix).c_str(), &status) == 0 || errno != ENOENT) return false;
        return true;
    };
    std::string aside = path + ".damaged";
    // Tries ".damaged", then ".damaged-2", ".damaged-3" and so on, so earlier ones are kept.
    for (int n = 2; !free(aside); ++n) aside = path + ".damaged-" + std::to_string(n);
    // RENAME_NOREPLACE makes the move fail if the name was taken since the check, instead of
    // overwriting that file. The database goes first: if it cannot move, nothing has.
    if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) != 0)
        return failure(path + ": cannot be moved aside: " + std::strerror(errno));
    // SQLite finds these files by the database's name, so one left behind would lie beside the
    // next store at this path. Some or all of them may not exist, so a failed rename is passed
    // over.
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        renameat2(AT_FDCWD, (path + suffix).c_str(), AT_FDCWD, (aside + suffix).c_str(), RENAME_NOREPLACE);
    return aside;
}

}  // namespace grulk
