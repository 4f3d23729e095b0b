// libFuzzer target: any bytes as the old score file imported into a new
// store, and the same bytes as the store's database itself (a damaged one).
// The import keeps only whole lines of games, in a list that is in the
// ranking's order and counted right; a damaged database is refused with a
// reason or read, never a crash (what it lists may be as damaged as its
// bytes: a file that SQLite still opens can hold any counts and any order);
// every table shows no control character.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "console/Cp437.h"
#include "programs/terminal/KeptStore.h"

using namespace grulk;

namespace {

const std::string& folder() {
    static const std::string path = [] {
        char pattern[] = "/tmp/grulk-kept-fuzz-XXXXXX";
        if (mkdtemp(pattern) == nullptr) std::abort();
        return std::string(pattern);
    }();
    return path;
}

void write(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) std::abort();
}

// Every row of both tables printable; where the store was made here, the list
// in the ranking's order and as long as the count of games.
void check(GameStore& store, bool madeHere) {
    std::optional<RankKey> above;
    std::int64_t count = 0;
    if (!store.forEachRanked(std::nullopt, [&](const KeptGame& game) {
            RankKey key = game.score.key;
            key.order = 0;
            if (madeHere && above && ranksAbove(key, *above)) std::abort();
            above = key;
            ++count;
        }))
        return;
    const auto games = store.games();
    if (madeHere && games && *games != count) std::abort();
    for (const bool all : {false, true}) {
        char* bytes = nullptr;
        std::size_t size = 0;
        std::FILE* out = open_memstream(&bytes, &size);
        (void)writeScores(store, "fuzz", all, out);
        std::fclose(out);
        std::stringstream table(std::string(bytes, size));
        std::free(bytes);
        for (std::string line; std::getline(table, line);)
            if (printableText(line) != line) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace fs = std::filesystem;
    const std::string& dir = folder();
    for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
    StorePlace place{dir + "/kept-games.db", dir + "/scores", dir + "/games", "fuzz"};
    std::vector<std::string> notes;

    write(place.oldScores, data, size);
    {
        auto store = openKeptGames(place, notes);
        if (!store) std::abort();  // a new store takes any old file
        check(**store, true);
    }
    fs::remove(place.oldScores);
    fs::remove(place.path);
    fs::remove(place.path + "-wal");
    fs::remove(place.path + "-shm");

    write(place.path, data, size);
    auto store = openKeptGames(place, notes);
    if (store) {
        check(**store, false);
        (void)(*store)->keep("2026\tquit\t1\t5\t0\t0\t0\t0\t0\t1", "fuzz", std::string("r"));
        check(**store, false);
    }
    return 0;
}
