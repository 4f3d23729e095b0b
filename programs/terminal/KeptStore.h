// The terminal's kept games: the store in the data folder, what was kept
// before it imported, and the lists --scores shows.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/Result.h"
#include "session/KeptGames.h"
#include "stores/SqliteStore.h"

namespace grulk {

// The store at $XDG_DATA_HOME/grulk/kept-games.db (else under the home
// folder), with the old score file and its games/ folder beside it; nullopt
// when there is no home to keep it in.
std::optional<StorePlace> keptGamesPlace();

// The player's login name, else the user's number.
std::string loginName();

// The store opened, its folder made; a store SQLite finds damaged is moved
// aside and a new one begun. What to tell (an import, a store moved aside)
// goes to notes.
Result<std::unique_ptr<SqliteStore>> openKeptGames(const StorePlace& place, std::vector<std::string>& notes);

// The store opened for a reader (--scores, --watch): as openKeptGames opens
// it when there is a store or an old score file to import; else an empty
// one in memory, and no folder or file created.
Result<std::unique_ptr<SqliteStore>> readKeptGames(const StorePlace& place, std::vector<std::string>& notes);

// Keeps a game as openKeptGames opens the store; a store found damaged while
// keeping is moved aside and the game kept in a new one.
Result<KeptPlace> keepGame(const StorePlace& place, const std::string& scoreLine, const std::string& name,
                           const std::optional<std::string>& recording, std::vector<std::string>& notes);

// Completes a game keepGame kept at its ending (see GameStore::complete).
Result<void> completeGame(const StorePlace& place, const KeptPlace& kept, const std::string& scoreLine,
                          const std::string& name, const std::optional<std::string>& recording);

// The table --scores shows (the best ten, or with all every game), written
// as it is read.
Result<void> writeScores(GameStore& store, const std::string& where, bool all, std::FILE* out);
// The old score file's text: its header, then a line a game as played.
Result<void> writeScoreFile(GameStore& store, std::FILE* out);

}  // namespace grulk
