// The kept games: the ranking, the store in SQLite, the import of the old
// score file, the retention of recordings, games ending at once, faults.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "programs/terminal/KeptFolders.h"
#include "programs/terminal/KeptStore.h"
#include "session/ScoreLine.h"
#include "support/GameFixture.h"

#include <sqlite3.h>

using namespace grulk;
namespace fs = std::filesystem;

namespace {

// Tests the kept games from the text of one score line up to a store that several processes share.
// Most tests build a line from an ended state, hand it with a name and a recording to the store,
// and read the result back by rank. The fixture's paths all lie in one temporary folder, so
// opening the store again in a test meets what was left there before. The tests of concurrency and
// faults fork children that report through pipes and leave with _exit or are killed, and the
// parent then judges the files they left.
std::string line(float strength, float level, std::uint32_t seed, Ending ending = Ending::quit) {
    return scoreLine(endedState(strength, 0, level), ending, seed);
}

// A separator at the very end adds no empty part, because getline finds nothing after it: "a\nb\n"
// split at the newline gives two parts. Empty text gives none. The counts of fields and lines
// below depend on this.
std::vector<std::string> split(const std::string& text, char by) {
    std::vector<std::string> out;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, by);) out.push_back(part);
    return out;
}

class KeptGamesTest : public ::testing::Test {
protected:
    TempFolder temp{"kept-games"};
    std::string data = temp.path + "/data/grulk";
    // Built from data, which is built from temp, so the three members must stay declared in this
    // order.
    StorePlace place{data + "/kept-games.db", data + "/scores", data + "/games", "tester"};
    void SetUp() override {
        temp.holdUserFolders();
        fs::create_directories(data + "/games");
    }
    // Opens the store at place, which also imports the old score file when there is one. A failure
    // is recorded with the store's own error and gives null. A caller that passes no vector drops
    // the notes.
    std::unique_ptr<SqliteStore> open(std::vector<std::string>* notes = nullptr) {
        std::vector<std::string> ignored;
        auto store = openKeptGames(place, notes != nullptr ? *notes : ignored);
        EXPECT_TRUE(store.ok()) << store.error();
        return store ? std::move(*store) : nullptr;
    }
    // The seeds of every game, in the list's order.
    static std::vector<std::string> seedsRanked(GameStore& store) {
        // The tenth field of a score line is the seed. The tests give their games different seeds
        // where they need to tell them apart, so a list of seeds shows the order of the whole
        // ranking.
        std::vector<std::string> seeds;
        EXPECT_TRUE(store.forEachRanked(std::nullopt, [&](const KeptGame& g) { seeds.push_back(g.score.fields[9]); }));
        return seeds;
    }
    static std::string tsv(GameStore& store) {
        char* bytes = nullptr;
        std::size_t size = 0;
        std::FILE* out = open_memstream(&bytes, &size);
        EXPECT_TRUE(writeScoreFile(store, out));
        // The stream must be closed before bytes and size are read, since open_memstream sets them
        // only at a flush or a close. The buffer comes from malloc and belongs to the caller,
        // hence the copy into a string and the free.
        std::fclose(out);
        std::string text(bytes, size);
        std::free(bytes);
        return text;
    }
};

TEST(Ranking, ScoreThenLevelThenTotalThenTheEarlierGame) {
    struct Case {
        // A key is written as score, level, total and order of keeping. In each pair the key meant
        // to lose is better in a later field where it can be, so a comparison that looked at the
        // fields in another sequence would fail.
        RankKey above, below;
    } cases[] = {
        {{500, 1, 0, 9}, {0, 11, 900, 1}},  // a quit with a score above any death
        {{0, 11, 60, 9}, {0, 7, 900, 1}},   // among deaths the deeper level
        {{0, 7, 300, 9}, {0, 7, 299, 1}},   // then the printout's total
        {{0, 7, 300, 1}, {0, 7, 300, 2}},   // then the earlier game
        {{1e30f, 1, 0, 5}, {-1, 99, 99, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(ranksAbove(c.above, c.below)) << c.above.score << " " << c.above.level;
        // Asked both ways round, so that a comparison answering true to everything cannot pass.
        EXPECT_FALSE(ranksAbove(c.below, c.above)) << c.above.score << " " << c.above.level;
    }
    // A key does not rank above itself. std::sort needs this of its comparison, and ranksAbove is
    // handed to it further down.
    EXPECT_FALSE(ranksAbove(cases[0].above, cases[0].above));
}

TEST(ScoreLines, HoldTheEndingAndReadBack) {
    // The numbers follow from the state: 100 + 50 + 300 + 10 gives the total of 460, and (460 -
    // 200) x 2 gives the score of 520. Both are checked in the text and again after reading it
    // back.
    const std::string quit = scoreLine(endedState(100, 300, 2), Ending::quit, 42);
    const auto parts = split(quit, '\t');
    ASSERT_EQ(parts.size(), 10u) << quit;
    EXPECT_EQ(parts[0].size(), 25u) << parts[0];  // 2026-12-22T23:46:10+00:00
    EXPECT_EQ(parts[0][22], ':');
    EXPECT_EQ(std::vector<std::string>(parts.begin() + 1, parts.end()),
              (std::vector<std::string>{"quit", "2", "520", "460", "100", "50", "300", "10", "42"}));
    // Skips the 25 characters of the time and the tab after it. A game without a seed writes "-"
    // in the last field, so the number of fields stays ten.
    EXPECT_EQ(scoreLine(endedState(0, 0, 1), Ending::death, std::nullopt).substr(26),
              "death\t1\t0\t60\t0\t50\t0\t10\t-");
    // A recording's name is an optional eleventh field, and the ten before it read as they do
    // without it.
    const auto read = readScoreLine(quit + "\tgame-1.rec");
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_TRUE(read->namesRecording);
    EXPECT_EQ(read->key.score, 520);
    EXPECT_EQ(read->key.level, 2);
    EXPECT_EQ(read->key.aggregate, 460);
    // In turn: nothing at all, a single field, a score that is no number, twelve fields, and nine
    // fields. A reader that took any of these would let damaged lines into the ranking.
    for (const char* bad : {"", "a damaged line", "2026\tquit\t1\tnot-a-number\t0\t0\t0\t0\t0\t1",
                            "2026\tquit\t1\t5\t0\t0\t0\t0\t0\t1\tx.rec\textra", "2026\tquit\t1\t5\t0\t0\t0\t0\t0"})
        EXPECT_FALSE(readScoreLine(bad).ok()) << bad;
}

// A place told when a game is kept is its place in the list; the best ten
// come first; every game keeps its name and its recording.
TEST_F(KeptGamesTest, AGameIsKeptWithItsPlaceNameAndRecording) {
    auto store = open();
    ASSERT_TRUE(store);
    EXPECT_EQ(*store->games(), 0);
    struct Game {
        float strength, level;
        // The expected place is the one at the moment of keeping, so later games may push it down.
        // The scores are 160, 660, 420, 160, 110 and 420. The fourth game ties with the first and
        // goes below it to place 4, and the last ties with the third and takes place 3.
        std::int64_t place;
    } games[] = {{300, 1, 1}, {200, 11, 1}, {200, 7, 2}, {300, 1, 4}, {250, 1, 5}, {200, 7, 3}};
    std::uint32_t seed = 0;
    for (const Game& g : games) {
        const auto kept = store->keep(line(g.strength, g.level, seed), "player " + std::to_string(seed),
                                      "recording " + std::to_string(seed));
        ASSERT_TRUE(kept.ok()) << kept.error();
        EXPECT_EQ(kept->place, g.place) << seed;
        EXPECT_EQ(kept->games, seed + 1);
        ++seed;
    }
    // (200 + 50 + 10 - 200) x 11 = 660 first; on a tie the earlier game.
    EXPECT_EQ(seedsRanked(*store), (std::vector<std::string>{"1", "2", "5", "0", "3", "4"}));
    std::vector<std::string> names;
    // The limit of 2 cuts the list after ranking, so the two best games come back and not the
    // first two kept.
    ASSERT_TRUE(store->forEachRanked(2, [&](const KeptGame& g) {
        names.push_back(g.name);
        EXPECT_TRUE(g.hasRecording);
    }));
    EXPECT_EQ(names, (std::vector<std::string>{"player 1", "player 2"}));
    // Places count from 1 and follow the ranking, not the order of keeping: place 3 holds the
    // sixth game kept, whose seed is 5.
    EXPECT_EQ(*store->recordingAt(3), "recording 5");
    EXPECT_EQ(*store->recordingAt(6), "recording 4");
    EXPECT_EQ(store->recordingAt(7).error(), "there is no game at place 7 (6 kept games)");
    // Place 0 lies below the range and must be an error, just as the place after the last one is.
    EXPECT_FALSE(store->recordingAt(0).ok());
    EXPECT_EQ(fs::status(place.path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

// The old file is read, never written; its whole lines are imported once,
// what was skipped is named, lines appended later come in at the next start,
// and --scores --all --tsv gives its text back.
TEST_F(KeptGamesTest, TheOldScoreFileIsImportedOnceAndItsTextGivenBack) {
    const std::string a = line(300, 1, 1) + "\tgame-a.rec";
    const std::string b = line(200, 5, 2, Ending::death);
    const std::string old = std::string(scoresHeader) + "\n" + a + "\na damaged line\n" + b + "\n" + "2026\tquit\t1";
    writeFile(place.oldScores, old);
    writeFile(place.oldGames + "/game-a.rec", "the recording of a");
    std::vector<std::string> notes;
    {
        // The inner scope closes this store before the file is opened again, so the second import
        // has to rely on what is on disk.
        auto store = open(&notes);
        ASSERT_TRUE(store);
        EXPECT_EQ(*store->games(), 2);
        EXPECT_EQ(*store->recordingAt(2), "the recording of a");  // (60 x 5 = 300) > 160
        // Place 1 is game b, whose line names no recording, so asking for one is an error and not
        // an empty text.
        EXPECT_FALSE(store->recordingAt(1).ok());
        // The given-back text keeps the order of the old file, not the ranking: a comes first
        // although b ranks above it. The damaged and the unfinished line do not return.
        EXPECT_EQ(tsv(*store), std::string(scoresHeader) + "\n" + a + "\n" + b + "\n");
    }
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_NE(notes[0].find("line 3 of " + place.oldScores), std::string::npos) << notes[0];
    EXPECT_NE(notes[1].find("not whole"), std::string::npos) << notes[1];
    EXPECT_NE(notes[2].find("2 kept games imported"), std::string::npos) << notes[2];
    EXPECT_EQ(fileContents(place.oldScores), old);
    notes.clear();
    open(&notes);
    EXPECT_EQ(notes, std::vector<std::string>{});  // nothing new: nothing said
    // An older install finishes its line and appends another.
    const std::string c = "\t0\t0\t0\t0\t0\t0\t3";
    // The added text completes the line that was left over: with its three fields already there it
    // now has ten, and its seed is 3. If the import had counted the unfinished line as read, this
    // game would be lost; if it began again at the top, games 1 and 2 would come in twice.
    writeFile(place.oldScores, old + c + "\n" + line(900, 1, 4) + "\n");
    auto store = open(&notes);
    EXPECT_EQ(*store->games(), 4);
    EXPECT_EQ(seedsRanked(*store), (std::vector<std::string>{"4", "2", "1", "3"}));
    // Five parts are the header and four games; the newline at the end adds none.
    EXPECT_EQ(split(tsv(*store), '\n').size(), 5u);
}

TEST_F(KeptGamesTest, AFileThatIsNotAScoreFileIsNamedOnceAndLeft) {
    // The second line is a valid game, yet nothing is imported, because the first line is not the
    // header. One line that happens to parse does not make a file a score file.
    writeFile(place.oldScores, "my notes\n" + line(300, 1, 1) + "\n");
    std::vector<std::string> notes;
    auto store = open(&notes);
    EXPECT_EQ(*store->games(), 0);
    EXPECT_EQ(notes, std::vector<std::string>{place.oldScores + " is not a score file: nothing imported from it"});
    notes.clear();
    // The refusal must be remembered in the store; otherwise each start would repeat the note.
    open(&notes);
    EXPECT_TRUE(notes.empty());
}

// Everything under a folder, by the path below it, links not followed.
std::set<std::string> filesUnder(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.insert(fs::relative(entry.path(), folder).string());
    return names;
}

// A reader (--scores, --watch) creates nothing where nothing is kept and
// shows an empty store; an old score file is imported as before, a link is
// refused as before; a game that ends still begins the store.
TEST_F(KeptGamesTest, AReaderCreatesNothingWhereNothingIsKept) {
    // The tests of a reader share this text, a header and one whole game, so an import shows as
    // exactly one game.
    const std::string oneGame = std::string(scoresHeader) + "\n" + line(300, 1, 1) + "\n";
    struct Case {
        const char* there;
        std::function<void(const StorePlace&)> make;
        std::int64_t games;  // -1: the store cannot be read
        bool storeBegun;
    } cases[] = {
        {"no folder", [](const StorePlace&) {}, 0, false},
        {"an empty folder", [](const StorePlace& at) { fs::create_directories(at.oldGames); }, 0, false},
        {"an old score file",
         [&](const StorePlace& at) {
             fs::create_directories(at.oldGames);
             writeFile(at.oldScores, oneGame);
         },
         1, true},
        {"an old score file of no games",
         [](const StorePlace& at) {
             fs::create_directories(at.oldGames);
             writeFile(at.oldScores, std::string(scoresHeader) + "\n");
         },
         0, true},
        {"a link to nowhere as the store",
         [](const StorePlace& at) {
             fs::create_directories(at.oldGames);
             fs::create_symlink("nowhere", at.path);
         },
         -1, false},
    };
    int number = 0;
    for (const Case& c : cases) {
        // Every case gets its own numbered folder. What one case creates cannot reach the next,
        // and the folder grulk itself exists only if the case makes it.
        const std::string root = temp.path + "/share-" + std::to_string(++number);
        fs::create_directories(root);
        const std::string folder = root + "/grulk";
        const StorePlace at{folder + "/kept-games.db", folder + "/scores", folder + "/games", "tester"};
        c.make(at);
        // Taken after the case has set up its files and before the reader runs, so a difference
        // later is the reader's doing.
        const auto before = filesUnder(root);
        std::vector<std::string> notes;
        auto store = readKeptGames(at, notes);
        if (c.games < 0) {
            EXPECT_EQ(store.ok() ? "read" : store.error(), at.path + ": a symbolic link, not followed") << c.there;
        } else {
            ASSERT_TRUE(store.ok()) << c.there << ": " << store.error();
            EXPECT_EQ(*(*store)->games(), c.games) << c.there;
        }
        // symlink_status looks at the link itself and not at its target, so a link never counts as
        // a begun store.
        EXPECT_EQ(fs::is_regular_file(fs::symlink_status(at.path)), c.storeBegun) << c.there;
        // The whole tree is compared, not just the database, so a folder or a side file left by
        // the reader would show as well.
        if (!c.storeBegun) EXPECT_EQ(filesUnder(root), before) << c.there;
        // From here on only the two cases with nothing kept go on: the others have a store already
        // or cannot be read.
        if (c.games != 0 || c.storeBegun) continue;
        // What --scores and --watch 1 show of it: those of an empty store.
        char* bytes = nullptr;
        std::size_t size = 0;
        std::FILE* out = open_memstream(&bytes, &size);
        EXPECT_TRUE(writeScores(**store, at.path, false, out));
        std::fclose(out);
        EXPECT_EQ(std::string(bytes, size), "no scores yet (in " + at.path + ")\n") << c.there;
        std::free(bytes);
        EXPECT_EQ((*store)->recordingAt(1).error(), "there is no game at place 1 (0 kept games)") << c.there;
        // The reader's empty store is let go before a game is kept at the same place, so the
        // database that follows is begun by keepGame. In the first case keepGame has to make the
        // folder too.
        store->reset();
        const auto kept = keepGame(at, line(300, 1, 7), "player", "keys", notes);
        ASSERT_TRUE(kept.ok()) << c.there << ": " << kept.error();
        EXPECT_EQ(kept->games, 1) << c.there;
        EXPECT_TRUE(fs::is_regular_file(at.path)) << c.there;
        // A reader opened afterwards must find the real store and no longer the empty stand-by.
        EXPECT_EQ(*(*readKeptGames(at, notes))->recordingAt(1), "keys") << c.there;
    }
}

// Two first starts at once import the old file once.
TEST_F(KeptGamesTest, TwoFirstStartsImportOnce) {
    std::string old = std::string(scoresHeader) + "\n";
    // Two thousand lines make the import long enough for the two processes to overlap in it.
    for (std::uint32_t i = 0; i < 2000; ++i) old += line(300, 1, i) + "\n";
    writeFile(place.oldScores, old);
    pid_t children[2];
    for (pid_t& child : children)
        if ((child = fork()) == 0) {
            std::vector<std::string> notes;
            const auto store = openKeptGames(place, notes);
            if (!store) std::fprintf(stderr, "%s\n", store.error().c_str());
            // A child leaves with _exit, so it runs neither the rest of the tests nor the removal
            // of the temporary folder, which the parent still needs.
            _exit(store ? 0 : 1);
        }
    for (const pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    // If both had imported, the count would be 4000; if one had given up halfway, it would be
    // below 2000.
    EXPECT_EQ(*open()->games(), 2000);
}

// The recordings of the best 100 games and of the last 100 stay: a game
// kept removes only those it pushes out of both.
TEST_F(KeptGamesTest, OnlyTheRecordingThatLeavesTheBestAndTheLastGoes) {
    std::string old = std::string(scoresHeader) + "\n";
    // 300 games: the first 100 score high, the next 200 low; then the last 100 lowest of all.
    for (int i = 0; i < 300; ++i) {
        // The scores are the strength less 140: 860 to 959 for the first hundred, then 160, then
        // 60. So the best hundred and the last hundred start out as separate groups, with a
        // hundred games in neither.
        const float strength = i < 100 ? 1000.0f + static_cast<float>(i) : (i < 200 ? 300.0f : 200.0f);
        const std::string name = "game-" + std::to_string(i) + ".rec";
        writeFile(place.oldGames + "/" + name, "recording " + std::to_string(i));
        old += line(strength, 1, static_cast<std::uint32_t>(i)) + "\t" + name + "\n";
    }
    old += line(300, 1, 999) + "\t../outside.rec\n";  // never followed out of the folder
    writeFile(place.oldScores, old);
    writeFile(data + "/outside.rec", "not a kept game");
    auto store = open();
    // Its score of 910.5 falls between those of games 50 and 51, so games 51 to 99 stand above it.
    // Its seed is 7, which an imported game has too.
    const auto kept = store->keep(line(1050.5f, 1, 7), "tester", "new");
    ASSERT_TRUE(kept.ok()) << kept.error();
    EXPECT_EQ(kept->games, 302);
    EXPECT_EQ(kept->place, 50);  // below the 49 of the high ones that score more
    std::set<std::string> withRecording;
    ASSERT_TRUE(store->forEachRanked(std::nullopt, [&](const KeptGame& g) {
        if (g.hasRecording) withRecording.insert(g.score.fields[9]);
    }));
    // Game 0 left the best 100, game 201 the last 100: only theirs went.
    EXPECT_EQ(withRecording.size(), 298u);
    EXPECT_FALSE(withRecording.count("0"));
    EXPECT_FALSE(withRecording.count("201"));
    EXPECT_FALSE(withRecording.count("999"));
    EXPECT_TRUE(withRecording.count("7"));
    // Many more low games: of those, the last 100 keep theirs, no others.
    for (std::uint32_t i = 0; i < 150; ++i) ASSERT_TRUE(store->keep(line(100, 1, 5000 + i), "tester", "low").ok());
    withRecording.clear();
    std::int64_t at = 0;
    ASSERT_TRUE(store->forEachRanked(std::nullopt, [&](const KeptGame& g) {
        const auto seed = std::stoul(g.score.fields[9]);
        if (++at <= 100) EXPECT_TRUE(g.hasRecording) << at;
        if (seed >= 5000) EXPECT_EQ(g.hasRecording, seed >= 5050) << seed;
    }));
}

TEST_F(KeptGamesTest, PlacesStayRightAmongManyTies) {
    auto store = open();
    std::vector<RankKey> keys;
    for (std::uint32_t i = 0; i < 400; ++i) {
        // The strength takes 13 values and the level 3, which together repeat after 39 games.
        // Among 400 games each pair therefore occurs ten times or more, and the order of keeping
        // has to decide often.
        const float strength = 200.0f + static_cast<float>(i * 7 % 13);
        const float level = static_cast<float>(1 + i % 3);
        const auto kept = store->keep(line(strength, level, i, Ending::death), "t", std::to_string(i));
        ASSERT_TRUE(kept.ok());
        const RankKey key{0, level, strength + 60, i};
        // The place is counted the slow way, over all keys kept so far, as a check on the way the
        // store finds it. The new key is added only afterwards, so it is not compared with itself.
        const auto place =
            1 + std::count_if(keys.begin(), keys.end(), [&](const RankKey& k) { return ranksAbove(k, key); });
        EXPECT_EQ(kept->place, place) << i;
        keys.push_back(key);
    }
    std::sort(keys.begin(), keys.end(), ranksAbove);
    std::vector<std::string> seeds;
    // The order in these keys is the loop's index, which is also the seed, so the sorted keys give
    // the expected seeds directly.
    for (const RankKey& key : keys) seeds.push_back(std::to_string(key.order));
    EXPECT_EQ(seedsRanked(*store), seeds);
    // The places asked for stay within the best 100, whose recordings are retained; further down
    // one could be gone by rule.
    for (const std::int64_t p : {1, 2, 77, 100})
        EXPECT_EQ(store->recordingAt(p).ok() ? *store->recordingAt(p) : store->recordingAt(p).error(),
                  std::to_string(keys[static_cast<std::size_t>(p - 1)].order))
            << p;
}

}  // namespace

namespace {

// A game kept at its ending is completed later with its name and its whole
// recording; never another game's row, never a recording retention dropped.
TEST_F(KeptGamesTest, AGameKeptAtItsEndingIsCompletedLater) {
    auto store = open();
    const std::string ending = line(300, 1, 1);
    const auto kept = store->keep(ending, "login", "keys to the ending");
    ASSERT_TRUE(kept.ok()) << kept.error();
    // The result of keep says which row to complete, and the score line proves that the row is
    // still that game's. Name and recording are replaced; the count and the place stay as they
    // were.
    ASSERT_TRUE(store->complete(*kept, ending, "Tester", "keys to the end").ok());
    std::vector<std::string> names;
    ASSERT_TRUE(store->forEachRanked(std::nullopt, [&](const KeptGame& g) { names.push_back(g.name); }));
    EXPECT_EQ(names, std::vector<std::string>{"Tester"});
    EXPECT_EQ(*store->recordingAt(1), "keys to the end");
    // The store begun again since: the same key is another game's.
    const auto other = store->complete(*kept, line(300, 1, 2), "Tester", "x");
    EXPECT_NE(other.ok() ? std::string() : other.error(), "");
    EXPECT_EQ(*store->recordingAt(1), "keys to the end");
    // A kept game whose recording retention dropped gets none back.
    for (std::uint32_t i = 0; i < 101; ++i) ASSERT_TRUE(store->keep(line(100, 1, 10 + i), "t", "low").ok());
    ASSERT_TRUE(store->keep(line(500, 1, 999), "t", "best").ok());
    const auto low = store->keep(line(1, 1, 998), "t", "lowest");
    ASSERT_TRUE(low.ok());
    // Exactly a hundred later games push the lowest one out of the last 100.
    for (std::uint32_t i = 0; i < 100; ++i) ASSERT_TRUE(store->keep(line(100, 1, 2000 + i), "t", "later").ok());
    // Completing still succeeds, since the game itself is there; only the recording is not stored
    // again. Otherwise a late completion would undo the retention.
    ASSERT_TRUE(store->complete(*low, line(1, 1, 998), "late", "whole").ok());
    EXPECT_FALSE(store->recordingAt(*store->games()).ok());
}

}  // namespace

namespace {

// Everything the children wrote into a pipe, once the last has closed it.
std::string drain(int fd) {
    std::string text;
    char buffer[4096];
    // A read of 0 means that every writing end is closed, so the caller must close its own first
    // or this waits forever. An interrupted read is tried again, and any other error ends the loop
    // with what has been read.
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) != 0;)
        if (got > 0) text.append(buffer, static_cast<std::size_t>(got));
        else if (errno != EINTR) break;
    close(fd);
    return text;
}

void say(int fd, const std::string& text) {
    // Called in forked children, so a failed or partial write ends the process with a status of
    // its own and does not return into the test.
    if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) _exit(3);
}

// A game a round's child keeps: its score varies, with many ties.
std::string roundGame(std::uint32_t seed) {
    // Eleven strengths, four levels and two endings, repeating after 132 seeds. Seed 1 gives 37 %
    // 11 = 4, so strength 240 on level 2, a quit. Since the seed decides everything but the time,
    // the parent can work out a child's key again.
    return line(200.0f + static_cast<float>(seed * 37 % 11) * 10, static_cast<float>(1 + seed % 4), seed,
                seed % 3 == 0 ? Ending::death : Ending::quit);
}

// Eight games end at the same moment, a hundred times over: each is kept with
// its recording, and each place told is the place it took among the games
// kept before it, as the final list orders them.
TEST_F(KeptGamesTest, EightGamesEndingTogetherAreAllKept) {
    constexpr std::uint32_t rounds = 100;
    constexpr std::uint32_t together = 8;
    struct Told {
        std::int64_t id, place, games;
    };
    std::map<std::uint32_t, Told> told;
    for (std::uint32_t round = 0; round < rounds; ++round) {
        // Three pipes for a round: the children say on ready that their store is open, wait on go,
        // and tell their outcome on results.
        int ready[2], go[2], results[2];
        ASSERT_EQ(pipe(ready), 0);
        ASSERT_EQ(pipe(go), 0);
        ASSERT_EQ(pipe(results), 0);
        std::vector<pid_t> children;
        for (std::uint32_t i = 0; i < together; ++i) {
            const std::uint32_t seed = round * together + i;
            const pid_t child = fork();
            if (child == 0) {
                // The child must drop its copy of the writing end. The wait below ends when no
                // process holds that end any more, so a copy kept here would leave the children
                // waiting forever.
                close(go[1]);
                std::vector<std::string> notes;
                // Opened before the signal, so that what collides is the keeping. In the first
                // round the openings also compete to create the store.
                auto store = openKeptGames(place, notes);
                if (!store) {
                    std::fprintf(stderr, "open: %s\n", store.error().c_str());
                    _exit(2);
                }
                say(ready[1], "r");
                close(ready[1]);
                char byte;
                (void)read(go[0], &byte, 1);  // the parent closes it: all go at once
                const auto kept = (*store)->keep(roundGame(seed), "t", "recording " + std::to_string(seed));
                if (!kept) say(results[1], std::to_string(seed) + " failed: " + kept.error() + "\n");
                else
                    say(results[1], std::to_string(seed) + " " + std::to_string(kept->id) + " " +
                                        std::to_string(kept->place) + " " + std::to_string(kept->games) + "\n");
                _exit(0);
            }
            ASSERT_GT(child, 0);
            children.push_back(child);
        }
        close(ready[1]);
        close(results[1]);
        close(go[0]);
        // All ready (a byte each; they hold the pipe open), then all at once.
        std::size_t readyCount = 0;
        // Stops early if a child ended without its byte, because the pipe then reads as closed.
        // The count checked below shows it, and the test does not hang.
        for (char byte; readyCount < together && read(ready[0], &byte, 1) == 1;) ++readyCount;
        close(ready[0]);
        EXPECT_EQ(readyCount, together) << "round " << round;
        close(go[1]);
        // Read to the end before waiting for the children, so none can be stuck on a full pipe
        // while the parent waits for it to exit.
        std::istringstream lines(drain(results[0]));
        for (const pid_t child : children) {
            int status = 0;
            waitpid(child, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
        }
        for (std::string text; std::getline(lines, text);) {
            std::istringstream fields(text);
            std::uint32_t seed = 0;
            Told t{};
            fields >> seed >> t.id >> t.place >> t.games;
            // A child's "failed" line has a word where the id belongs, so the parse fails here and
            // the message shows the store's error.
            ASSERT_TRUE(fields) << text;
            told[seed] = t;
        }
    }
    // The map is keyed by seed, so 800 entries mean that no child went unheard and none was
    // counted twice.
    ASSERT_EQ(told.size(), rounds * together);
    // The list as the ranking orders the games by the keys they were kept under.
    std::vector<RankKey> keys;
    for (const auto& [seed, t] : told) {
        RankKey key = readScoreLine(roundGame(seed))->key;
        key.order = t.id;
        keys.push_back(key);
        EXPECT_EQ(t.games, t.id) << seed;  // ids follow the order the games were kept in
        const auto above = std::count_if(told.begin(), told.end(), [&](const auto& other) {
            RankKey k = readScoreLine(roundGame(other.first))->key;
            k.order = other.second.id;
            // Only games with a smaller id were there when this one was kept. Counting later ones
            // would give the place in the final list, which may be lower than the one told.
            return other.second.id < t.id && ranksAbove(k, key);
        });
        EXPECT_EQ(t.place, 1 + above) << seed;
    }
    std::sort(keys.begin(), keys.end(), ranksAbove);
    std::map<std::int64_t, std::uint32_t> seedOf;
    for (const auto& [seed, t] : told) seedOf[t.id] = seed;
    auto store = open();
    std::vector<std::string> expected;
    for (const RankKey& key : keys) expected.push_back(std::to_string(seedOf[key.order]));
    ASSERT_EQ(seedsRanked(*store), expected);
    // The recordings of the best 100 and of the last 100, each its own game's.
    std::int64_t at = 0;
    ASSERT_TRUE(store->forEachRanked(std::nullopt, [&](const KeptGame& g) {
        ++at;
        // With 800 games the last hundred are those with an id above 700.
        const bool last = told[static_cast<std::uint32_t>(std::stoul(g.score.fields[9]))].id > 700;
        EXPECT_EQ(g.hasRecording, at <= 100 || last) << at;
    }));
    for (std::int64_t p = 1; p <= 800; p += 7) {
        const auto recording = store->recordingAt(p);
        const std::uint32_t seed = seedOf[keys[static_cast<std::size_t>(p - 1)].order];
        // A place without a recording is passed over here, since the loop above has already
        // checked which may lack one. What matters is that no recording belongs to another game.
        if (recording) EXPECT_EQ(*recording, "recording " + std::to_string(seed)) << p;
    }
}

}  // namespace

namespace {

// Writers killed at any moment (creating the store, keeping a game with a
// large recording) leave it whole: every game told kept is there.
TEST_F(KeptGamesTest, WritersKilledInALoopLoseNothingTheyTold) {
    // A recording of 256 KiB spreads over many database pages, so a kill has a good chance of
    // landing in the middle of a write.
    const std::string big(256 * 1024, 'k');
    std::set<std::string> told;
    std::uint32_t next = 0;
    for (int round = 0; round < 40; ++round) {
        int results[2];
        ASSERT_EQ(pipe(results), 0);
        std::vector<pid_t> writers;
        // The seeds of different writers start 100000 apart, so a seed names one game across all
        // rounds.
        for (int w = 0; w < 3; ++w, next += 100000) {
            const pid_t child = fork();
            if (child == 0) {
                close(results[0]);
                std::vector<std::string> notes;
                for (std::uint32_t seed = next;; ++seed) {
                    // keepGame opens the store anew for each game, so a kill can also hit the
                    // opening and, in the first rounds, the creation.
                    const auto kept = keepGame(place, roundGame(seed), "t", big + std::to_string(seed), notes);
                    // Told only after keepGame has returned. A writer killed between the two
                    // leaves a game that is kept but not told, and so the check at the end goes
                    // from told to there and not the other way.
                    if (kept) say(results[1], std::to_string(seed) + "\n");
                }
            }
            ASSERT_GT(child, 0);
            writers.push_back(child);
        }
        close(results[1]);
        // The wait differs from round to round, between 2 and 42 milliseconds: 2000 microseconds
        // in round 0, 9919 in round 1. The kills thus fall at different points of the work.
        usleep(static_cast<useconds_t>(2000 + (round * 7919) % 40000));
        for (const pid_t writer : writers) kill(writer, SIGKILL);
        for (const pid_t writer : writers) waitpid(writer, nullptr, 0);
        // What was written before the kill stays in the pipe, so it can be read after the writers
        // are gone.
        std::istringstream seeds(drain(results[0]));
        for (std::string seed; std::getline(seeds, seed);) told.insert(seed);
    }
    EXPECT_GT(told.size(), 40u) << told.size();         // the writers had time to keep games
    EXPECT_FALSE(fs::exists(place.path + ".damaged"));  // never found damaged
    // SQLite itself is asked, over a plain connection and before the store is opened again, so
    // nothing the store does on opening can mend the file first. A sound database answers with a
    // single row, "ok".
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(place.path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* check = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
    sqlite3_finalize(check);
    sqlite3_close(db);
    auto store = open();
    ASSERT_TRUE(store);
    std::set<std::string> there;
    ASSERT_TRUE(store->forEachPlayed([&](const std::string& played) { there.insert(split(played, '\t')[9]); }));
    for (const std::string& seed : told) EXPECT_TRUE(there.count(seed)) << seed;
    // As many games as different seeds: none was kept twice.
    EXPECT_EQ(*store->games(), static_cast<std::int64_t>(there.size()));
    EXPECT_EQ(store->recordingAt(1)->substr(0, big.size()), big);
}

}  // namespace

namespace {

std::string sqlite(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    std::string error;
    // SQLite can hand back a connection even when opening fails, so it is closed on every path.
    // The message is copied into error before it is freed, and freeing null does nothing.
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) error = "cannot open";
    char* message = nullptr;
    if (error.empty() && sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) error = message;
    sqlite3_free(message);
    sqlite3_close(db);
    return error;
}

// The files of the folder, each with its bytes.
std::map<std::string, std::string> filesIn(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file()) files[entry.path().filename()] = fileContents(entry.path());
    return files;
}

// A store in each fault: the game is kept or not, and what it says; what is
// damaged is moved aside whole, and what is not Grulk's to mend stays byte
// for byte as it was.
TEST_F(KeptGamesTest, EachFaultOfTheStoreIsToldAndWhatIsNotOursLeft) {
    // The store is closed when this returns, so a case can go on to change the file with no
    // connection of the test open.
    const auto withGames = [&](int count) {
        auto store = open();
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(store->keep(line(300, 1, static_cast<std::uint32_t>(i)), "t", std::string(3000, 'r')).ok());
    };
    const std::string newGame = "the new game" + std::string(1 << 20, 'n');  // more than a full disk takes
    enum class Outcome { kept, keptInANewStore, notKept };
    struct Case {
        const char* name;
        std::function<void()> before;
        // Faults that belong to a process, such as a lock, a user id or a limit, are set up here
        // after the fork and end with the child.
        std::function<void()> inTheGame;  // in the game's own process, before it keeps
        Outcome outcome;
        std::string told;  // in the error, or in the note of a store begun again
    } cases[] = {
        {"a new store", [] {}, [] {}, Outcome::kept, ""},
        {"an empty file", [&] { writeFile(place.path, ""); }, [] {}, Outcome::kept, ""},
        {"a store of an older shape, marked but without tables",
         [&] {
             sqlite(place.path, "PRAGMA application_id=1198681195; PRAGMA user_version=0");
             chmod(place.path.c_str(), 0600);
         },
         [] {}, Outcome::kept, ""},
        {"not a database",
         [&] {
             writeFile(place.path, std::string(8192, 'x'));
             writeFile(place.path + "-wal", "wal");
             writeFile(place.path + "-shm", "shm");
         },
         [] {}, Outcome::keptInANewStore, "kept aside as " + place.path + ".damaged,"},
        {"not a database, a name already taken",
         [&] {
             writeFile(place.path, std::string(8192, 'x'));
             writeFile(place.path + ".damaged", "before");
             // One side file is enough to make the name ending in -2 taken, so the expected name
             // is the one ending in -3. Moving the files there would otherwise overwrite it.
             writeFile(place.path + ".damaged-2-shm", "before");
         },
         [] {}, Outcome::keptInANewStore, "kept aside as " + place.path + ".damaged-3,"},
        {"corrupt pages",
         [&] {
             withGames(40);
             // Brings everything into the main file and empties the WAL, so that the damage hits
             // the pages in use and no sound copy remains beside them.
             sqlite(place.path, "PRAGMA wal_checkpoint(TRUNCATE)");
             std::string bytes = fileContents(place.path);
             // Begins after the first 4096 bytes, which hold the SQLite file header. The file
             // still presents itself as a database, unlike the two cases before, and the damage
             // shows only when its pages are read.
             for (std::size_t at = 4096; at < bytes.size(); at += 7) bytes[at] = static_cast<char>(at * 31);
             writeFile(place.path, bytes);
         },
         [] {}, Outcome::keptInANewStore, "kept aside as " + place.path + ".damaged,"},
        {"busy beyond the timeout", [&] { withGames(1); },
         [&] {
             static sqlite3* holder = nullptr;  // held until the process ends
             sqlite3_open(place.path.c_str(), &holder);
             sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
         },
         Outcome::notKept, "locked by another program for over a second"},
        {"unreadable", [&] { withGames(1); },
         [&] {
             chmod(place.path.c_str(), 0);
             if (geteuid() == 0 && setuid(65534) != 0) _exit(4);  // root reads anything
         },
         Outcome::notKept, "Permission denied"},
        {"a full disk", [&] { withGames(5); },
         [&] {
             // Ignoring the signal turns a write past the limit into the error EFBIG; by default
             // the signal would end the process before it could tell anything.
             signal(SIGXFSZ, SIG_IGN);
             std::uintmax_t largest = 0;
             for (const char* suffix : {"", "-wal", "-shm"})
                 if (fs::exists(place.path + suffix)) largest = std::max(largest, fs::file_size(place.path + suffix));
             // The limit is for each file. With a largest file of 40960 bytes none may grow past
             // 45056, far too little for a recording of over 1 MiB.
             const rlimit limit{largest + 4096, largest + 4096};
             setrlimit(RLIMIT_FSIZE, &limit);
         },
         Outcome::notKept, std::strerror(EFBIG)},
        {"another program's database", [&] { sqlite(place.path, "CREATE TABLE notes(text)"); }, [] {}, Outcome::notKept,
         "another program's database, left as it is"},
        {"another program's mark", [&] { sqlite(place.path, "PRAGMA application_id=42"); }, [] {}, Outcome::notKept,
         "another program's database, left as it is"},
        {"a newer Grulk's store",
         [&] { sqlite(place.path, "PRAGMA application_id=1198681195; PRAGMA user_version=2; CREATE TABLE t(x)"); },
         [] {}, Outcome::notKept, "the store of a newer Grulk (version 2), left as it is"},
        {"a symbolic link",
         [&] {
             writeFile(data + "/elsewhere", "mine");
             fs::create_symlink(data + "/elsewhere", place.path);
         },
         [] {}, Outcome::notKept, "a symbolic link, not followed"},
        {"a FIFO", [&] { mkfifo(place.path.c_str(), 0600); }, [] {}, Outcome::notKept, "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(data);
        fs::create_directories(data);
        c.before();
        const auto before = filesIn(data);
        std::int64_t gamesBefore = 0;
        // The link is excluded by name because is_regular_file follows it. A FIFO fails that test
        // already, so it is never opened here.
        if (c.outcome == Outcome::notKept && fs::is_regular_file(place.path) && !fs::is_symlink(place.path)) {
            auto store =
                SqliteStore::open(place, *std::make_unique<std::vector<std::string>>(), *std::make_unique<bool>());
            if (store) gamesBefore = *(*store)->games();
        }
        int told[2];
        ASSERT_EQ(pipe(told), 0);
        const auto started = std::chrono::steady_clock::now();
        const pid_t game = fork();
        if (game == 0) {
            close(told[0]);
            // With no mask in force a file gets precisely the permissions its creator asks for, so
            // the 0600 checked at the end must come from the store and not from the user's
            // setting.
            umask(0);
            c.inTheGame();
            std::vector<std::string> notes;
            const auto kept = keepGame(place, line(500, 1, 77), "t", newGame, notes);
            std::string text = kept ? "kept" : "error " + kept.error();
            for (const std::string& note : notes) text += "\nnote " + note;
            say(told[1], text);
            _exit(0);
        }
        close(told[1]);
        const std::string text = drain(told[0]);
        waitpid(game, nullptr, 0);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        // The bound covers waiting for the lock, which gives up after about a second, and would
        // also catch a store that blocks on opening the FIFO.
        EXPECT_LT(seconds, 2.0);
        if (c.outcome == Outcome::notKept) {
            EXPECT_EQ(text.rfind("error ", 0), 0u) << text;
            EXPECT_NE(text.find(c.told), std::string::npos) << text;
            // These two stores are Grulk's own and may change on disk while the attempt fails, for
            // instance in the WAL, so the number of games is compared and not the bytes.
            if (c.name != std::string("busy beyond the timeout") && c.name != std::string("a full disk"))
                EXPECT_EQ(filesIn(data), before);
            else if (gamesBefore > 0) {
                auto store = open();
                EXPECT_EQ(*store->games(), gamesBefore);  // nothing half kept
            }
            continue;
        }
        EXPECT_EQ(text.rfind("kept", 0), 0u) << text;
        if (c.outcome == Outcome::keptInANewStore) {
            EXPECT_NE(text.find(c.told), std::string::npos) << text;
            const std::string aside =
                data + "/" + c.told.substr(c.told.rfind('/') + 1, c.told.size() - 1 - c.told.rfind('/') - 1);
            EXPECT_EQ(fileContents(aside), before.at("kept-games.db"));
            // SQLite removes a WAL without a frame when it closes; what stays goes aside too.
            for (const char* suffix : {"-wal", "-shm"})
                if (before.count(std::string("kept-games.db") + suffix) && fs::exists(place.path + suffix))
                    EXPECT_NE(fileContents(place.path + suffix), before.at(std::string("kept-games.db") + suffix));
        }
        auto store = open();
        ASSERT_TRUE(store);
        // The new game is first in either case: in a new store it is alone, and its score of 360
        // would beat the 160 of the games made by withGames.
        EXPECT_EQ(*store->recordingAt(1), newGame);
        for (const char* suffix : {"", "-wal", "-shm"})
            if (fs::exists(place.path + suffix))
                EXPECT_EQ(fs::status(place.path + suffix).permissions() & fs::perms::all,
                          fs::perms::owner_read | fs::perms::owner_write)
                    << suffix;
    }
}

}  // namespace
