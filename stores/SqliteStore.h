// The kept games in an SQLite database, one file in the data folder: what
// the terminal program (and a server of boards) keeps across games.
//
// Its rules: one transaction a game, its score and its recording together;
// a busy database waited on a second at most, never a lock of our own; WAL
// where the file system can share memory, the rollback journal elsewhere;
// the file created private (0600), never through a symbolic link (as the
// file door, platforms/terminal/DiskFiles.h, says). The file
// carries its identity (application_id) and the version of its tables
// (user_version): an older store is upgraded in one transaction, another
// program's or a newer Grulk's left as it is.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "session/KeptGames.h"
#include "stores/Sqlite.h"

namespace grulk {

// "Grlk", the store's application_id.
constexpr std::int32_t storeApplicationId = 0x47726c6b;
// The version of the store's tables this program writes.
constexpr int storeVersion = 1;

// Where the store is, and what was kept before it: the score file and its
// folder of recordings, imported read only on first use (empty: none).
struct StorePlace {
    std::string path;
    std::string oldScores;
    std::string oldGames;
    std::string importedName;  // the name the imported games are given
};

class SqliteStore : public GameStore, private SqliteConnection {
public:
    // Opens the store, creating it when there is none and importing what
    // the old files hold that it has not yet; the lines to tell go to notes.
    // When it fails, damaged says whether SQLite found the file damaged.
    static Result<std::unique_ptr<SqliteStore>> open(const StorePlace& place, std::vector<std::string>& notes,
                                                     bool& damaged);
    // An empty store in memory, its failures told under path: what a reader
    // opens where nothing is kept yet, so that reading creates nothing.
    static Result<std::unique_ptr<SqliteStore>> openEmpty(const std::string& path);
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    Result<KeptPlace> keep(const std::string& scoreLine, const std::string& name,
                           const std::optional<std::string>& recording) override;
    Result<void> complete(const KeptPlace& kept, const std::string& scoreLine, const std::string& name,
                          const std::optional<std::string>& recording) override;
    Result<std::int64_t> games() override;
    Result<void> forEachRanked(std::optional<std::int64_t> limit,
                               const std::function<void(const KeptGame&)>& take) override;
    Result<void> forEachPlayed(const std::function<void(const std::string& line)>& take) override;
    Result<std::string> recordingAt(std::int64_t place) override;

    // Whether SQLite found the file damaged (corrupt, or not a database).
    bool damaged() const { return damaged_; }

private:
    explicit SqliteStore(std::string path);
    Failure failed(SqliteCall call) override;
    Result<void> checkIdentity();
    Result<void> chooseJournal();
    Result<void> upgrade();
    Result<void> importOldScores(const StorePlace& place, std::vector<std::string>& notes);
    Result<std::int64_t> insertGame(const std::string& line, const RankKey& key, const std::string& name,
                                    const std::optional<std::string>& recording);
    Result<std::int64_t> gamesAbove(const std::string& key);
    Result<std::int64_t> idAtPlace(std::int64_t place);
    Result<void> dropRecordingsLeavingTheKept(std::int64_t place);
    Result<std::int64_t> count(const char* sql, std::int64_t value);

    std::string path_;
    bool damaged_ = false;
};

// Whether the place keeps anything: a store, or an old score file to import.
// A name taken in any way (a link, a FIFO) counts, as does one that cannot
// be looked at: opening it tells what is wrong with it.
bool keepsAnything(const StorePlace& place);

// Moves a damaged store aside with its -wal and -shm files, under a name
// that exists nowhere yet (".damaged" added, then a number); the new name.
Result<std::string> moveStoreAside(const std::string& path);

}  // namespace grulk
