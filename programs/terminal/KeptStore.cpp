/*
 * Opens the store of ended games, begins a new one when SQLite reports damage, and prints the
 * games as a table or as score-file text. Writing goes through openKeptGames, which makes the
 * folder before the store is opened; readers take the same way only when there is something to
 * read. Keeping a game has two steps: keepGame returns a KeptPlace, and completeGame opens the
 * store again and uses that to find the same game. Each failure comes back as a Result, and news
 * for the player gathers in notes.
 */
#include "programs/terminal/KeptStore.h"

#include <pwd.h>
#include <unistd.h>

#include "console/Cp437.h"
#include "programs/terminal/KeptFolders.h"

namespace grulk {

namespace {

// A field of the table: shown printable, cut to at most width characters
// (never inside one, so what is left stays UTF-8), padded to width.
std::string column(const std::string& field, std::size_t width, bool right = false) {
    const std::string text = printableText(field);
    // at counts bytes and characters counts what is seen: each turn steps over one lead byte and
    // the 10xxxxxx bytes that follow it. A two-byte letter alone in a width of 5 ends with at 2,
    // characters 1 and four blanks of padding.
    std::size_t at = 0;
    std::size_t characters = 0;
    for (; at < text.size() && characters < width; ++characters) {
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    }
    // The loop stops at width, so this unsigned subtraction cannot wrap round.
    const std::string padding(width - characters, ' ');
    return right ? padding + text.substr(0, at) : text.substr(0, at) + padding;
}

Result<std::unique_ptr<SqliteStore>> openOrBeginAgain(const StorePlace& place, std::vector<std::string>& notes) {
    bool damaged = false;
    auto store = SqliteStore::open(place, notes, damaged);
    // Only a failure marked as damage goes on; for any other the store stays where it is and the
    // error is returned.
    if (store || !damaged) return store;
    auto aside = moveStoreAside(place.path);
    if (!aside) return Failure{store.error() + "; " + aside.error()};
    notes.push_back("the kept games' store was damaged (" + store.error() + "): it is kept aside as " + *aside +
                    ", and a new one begun");
    // Tried once more only: a second failure goes to the caller, whatever damaged then says.
    return SqliteStore::open(place, notes, damaged);
}

}  // namespace

std::optional<StorePlace> keptGamesPlace() {
    const std::string folder = dataFolder();
    if (folder.empty()) return std::nullopt;
    return StorePlace{folder + "/kept-games.db", folder + "/scores", folder + "/games", loginName()};
}

std::string loginName() {
    if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_name != nullptr) return entry->pw_name;
    return "user " + std::to_string(getuid());
}

Result<std::unique_ptr<SqliteStore>> openKeptGames(const StorePlace& place, std::vector<std::string>& notes) {
    // The folder is all before the last slash, so the path must hold one, as those from
    // keptGamesPlace do.
    const std::string folder = place.path.substr(0, place.path.find_last_of('/'));
    if (std::string error = makeFolder(folder); !error.empty()) return failure(error);
    return openOrBeginAgain(place, notes);
}

Result<std::unique_ptr<SqliteStore>> readKeptGames(const StorePlace& place, std::vector<std::string>& notes) {
    if (!keepsAnything(place)) return SqliteStore::openEmpty(place.path);
    return openKeptGames(place, notes);
}

Result<KeptPlace> keepGame(const StorePlace& place, const std::string& scoreLine, const std::string& name,
                           const std::optional<std::string>& recording, std::vector<std::string>& notes) {
    auto store = openKeptGames(place, notes);
    if (!store) return Failure{store.error()};
    auto kept = (*store)->keep(scoreLine, name, recording);
    // Damage can also show only while writing, after a good open, so the store is asked again
    // here.
    if (kept || !(*store)->damaged()) return kept;
    // The store object is destroyed before its file is moved, so that it no longer works on the
    // file being set aside.
    store->reset();
    auto aside = moveStoreAside(place.path);
    if (!aside) return Failure{kept.error() + "; " + aside.error()};
    notes.push_back("the kept games' store was damaged (" + kept.error() + "): it is kept aside as " + *aside +
                    ", and a new one begun");
    bool damaged = false;
    auto fresh = SqliteStore::open(place, notes, damaged);
    if (!fresh) return Failure{fresh.error()};
    // The same game is written again from the arguments, since the first attempt did not keep it.
    return (*fresh)->keep(scoreLine, name, recording);
}

Result<void> completeGame(const StorePlace& place, const KeptPlace& kept, const std::string& scoreLine,
                          const std::string& name, const std::optional<std::string>& recording) {
    std::vector<std::string> notes;  // the store was opened at the ending: nothing new to tell
    bool damaged = false;
    auto store = SqliteStore::open(place, notes, damaged);
    if (!store) return Failure{store.error()};
    // Damage is not recovered from here: a store begun anew would not hold the game that kept
    // stands for.
    return (*store)->complete(kept, scoreLine, name, recording);
}

Result<void> writeScores(GameStore& store, const std::string& where, bool all, std::FILE* out) {
    auto games = store.games();
    if (!games) return Failure{games.error()};
    // No games is an answer, not a failure: one line is printed and the result is a success.
    if (*games == 0) {
        std::fprintf(out, "%s\n", printableText("no scores yet (in " + where + ")").c_str());
        return {};
    }
    std::fprintf(out, "%s\n\n", printableText((all ? "Every game, from " : "The best games, from ") + where).c_str());
    std::fprintf(out, "%7s  %-14s  %-5s  %5s  %-16s  %-25s  %s\n", "", "Score", "Ended", "Level", "Name", "When",
                 "Seed");
    // Rows are printed as they arrive, so an error part of the way comes back after the earlier
    // rows are out.
    return store.forEachRanked(all ? std::nullopt : std::optional<std::int64_t>(10), [&](const KeptGame& game) {
        const auto& f = game.score.fields;
        const std::string row = column(f[3], 14) + "  " + column(f[1], 5) + "  " + column(f[2], 5, true) + "  " +
                                column(game.name, 16) + "  " + column(f[0], 25) + "  " + printableText(f[9]);
        std::fprintf(out, "%7lld  %s\n", static_cast<long long>(game.place), row.c_str());
    });
}

Result<void> writeScoreFile(GameStore& store, std::FILE* out) {
    std::fprintf(out, "%s\n", scoresHeader);
    return store.forEachPlayed([&](const std::string& line) { std::fprintf(out, "%s\n", line.c_str()); });
}

}  // namespace grulk
