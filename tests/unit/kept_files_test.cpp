// Scores and games saved at a hang-up, in folders the tests make their own.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "programs/terminal/HangupSaves.h"
#include "programs/terminal/KeptFolders.h"
#include "programs/terminal/ScoreFile.h"
#include "support/GameFixture.h"

using namespace grulk;
namespace fs = std::filesystem;

namespace {

class KeptFilesTest : public ::testing::Test {
protected:
    TempFolder temp{"kept"};
    const std::string dir = temp.path;
    void SetUp() override { temp.holdUserFolders(); }
    static GameState ended(float strength, float gold, float level) {
        GameState s;
        s.strength = strength;
        s.speed = 50;
        s.gold = gold;
        s.experience = 10;
        s.level = level;
        return s;
    }
};

TEST_F(KeptFilesTest, TheFoldersFollowXdgThenHome) {
    EXPECT_EQ(stateFolder(), dir + "/state/grulk");
    EXPECT_EQ(dataFolder(), dir + "/data/grulk");
    setenv("XDG_STATE_HOME", "relative/state", 1);  // not absolute: ignored
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(stateFolder(), dir + "/home/.local/state/grulk");
    EXPECT_EQ(dataFolder(), dir + "/home/.local/share/grulk");
}

TEST_F(KeptFilesTest, ScoreLinesHoldTheEndingAndTheBestTenComeFirst) {
    const std::string path = dataFolder() + "/scores";
    EXPECT_EQ(bestScores(path), "no scores yet (no file " + path + ")\n");
    const std::string line = scoreLine(ended(100, 300, 2), Ending::quit, 42);
    const auto parts = [&] {
        std::vector<std::string> out;
        std::stringstream in(line);
        for (std::string part; std::getline(in, part, '\t');) out.push_back(part);
        return out;
    }();
    ASSERT_EQ(parts.size(), 10u) << line;
    EXPECT_EQ(parts[0].size(), 25u) << parts[0];  // 2026-12-22T23:46:10+00:00
    EXPECT_EQ(parts[0][22], ':');
    EXPECT_EQ(std::vector<std::string>(parts.begin() + 1, parts.end()),
              (std::vector<std::string>{"quit", "2", "520", "460", "100", "50", "300", "10", "42"}));
    EXPECT_EQ(scoreLine(ended(0, 0, 1), Ending::death, std::nullopt).substr(26), "death\t1\t0\t60\t0\t50\t0\t10\t-");

    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(appendScore(path, scoreLine(ended(100, static_cast<float>(i * 10), 1), Ending::quit, i)), "");
    EXPECT_EQ(appendScore(path, scoreLine(ended(100, 110, 1), Ending::out, 99)), "");  // ties with seed 11
    {
        std::ofstream damage(path, std::ios::app);
        damage << "a damaged line\n"
               << "2026\tquit\t1\tnot-a-number\t0\t0\t0\t0\t0\t1\n";
    }
    const std::string table = bestScores(path);
    EXPECT_EQ(fileContents(path).rfind("grulk-scores 1\n", 0), 0u);
    EXPECT_NE(table.find(path), std::string::npos);
    std::vector<std::string> rows;
    std::stringstream in(table);
    for (std::string row; std::getline(in, row);)
        if (row.size() > 3 && row[2] >= '0' && row[2] <= '9') rows.push_back(row);
    ASSERT_EQ(rows.size(), 10u) << table;
    EXPECT_NE(rows[0].find("  1  70 "), std::string::npos) << rows[0];  // (100 + 50 + 110 + 10 - 200) x 1
    EXPECT_EQ(rows[0].substr(rows[0].size() - 2), "11");                // the earlier of the tie first
    EXPECT_EQ(rows[1].substr(rows[1].size() - 2), "99");
    EXPECT_NE(rows[9].find(" 0 "), std::string::npos) << rows[9];
}

TEST_F(KeptFilesTest, TwoGamesEndingAtOnceAppendWholeLines) {
    const std::string path = dataFolder() + "/scores";
    pid_t children[2];
    for (int g = 0; g < 2; ++g) {
        children[g] = fork();
        if (children[g] == 0) {
            int failures = 0;
            for (int i = 0; i < 50; ++i)
                failures +=
                    appendScore(path, scoreLine(ended(100, 5, 1), Ending::death, static_cast<std::uint32_t>(g))).empty()
                        ? 0
                        : 1;
            _exit(failures);
        }
    }
    for (const pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    std::stringstream in(fileContents(path));
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "grulk-scores 1");
    int lines = 0;
    while (std::getline(in, line)) {
        ++lines;
        EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 9) << line;
    }
    EXPECT_EQ(lines, 100);
}

// The newest game saved at a hang-up, as --resume looks for it.
std::optional<std::string> newestHangUpSave() {
    const std::vector<std::string> saves = hangUpSaves();
    if (saves.empty()) return std::nullopt;
    return saves.front();
}

TEST_F(KeptFilesTest, HangUpSavesGetNewNamesAndTheNewestIsFound) {
    EXPECT_FALSE(newestHangUpSave());
    std::string error;
    const std::string first = saveAtHangUp("first", error);
    EXPECT_EQ(error, "");
    const std::string second = saveAtHangUp("second", error);
    EXPECT_EQ(error, "");
    EXPECT_NE(first, second);
    EXPECT_EQ(fileContents(first), "first");
    EXPECT_EQ(fileContents(second), "second");
    EXPECT_EQ(first.rfind(stateFolder() + "/hangup-", 0), 0u);
    const auto newest = newestHangUpSave();
    ASSERT_TRUE(newest);
    EXPECT_EQ(fileContents(*newest), "second");
}

}  // namespace

// The recordings of the best 100 games and of the last 100 stay; older ones
// go when a game is scored, their score lines stay; a name that is not one of
// the games folder's is never followed out of it. The new game's place is
// told as --scores --all orders it.
TEST_F(KeptFilesTest, OnlyTheBestAndTheLastGamesKeepTheirRecordings) {
    const std::string path = dir + "/data/grulk/scores";
    const std::string games = dir + "/data/grulk/games";
    fs::create_directories(games);
    std::string file = std::string(scoresHeader) + "\n";
    // 300 games: the first 100 score high, the next 200 low; then the last 100 lowest of all.
    for (int i = 0; i < 300; ++i) {
        const float strength = i < 100 ? 1000.0f + static_cast<float>(i) : (i < 200 ? 300.0f : 200.0f);
        const std::string name = "game-" + std::to_string(i) + ".rec";
        writeFile(games + "/" + name, "recording " + std::to_string(i));
        file += scoreLine(ended(strength, 0, 1), Ending::quit, static_cast<std::uint32_t>(i), name) + "\n";
    }
    file += scoreLine(ended(300, 0, 1), Ending::quit, 999, "../outside.rec") + "\n";
    writeFile(path, file);
    writeFile(dir + "/data/grulk/outside.rec", "not a kept game");

    const KeptScore kept = keepScore(path, scoreLine(ended(1050.5f, 0, 1), Ending::out, 7, "game-new.rec"), games);
    EXPECT_EQ(kept.error, "");
    EXPECT_EQ(kept.games, 302u);
    EXPECT_EQ(kept.place, 50u);  // below the 49 of the high ones that score more
    for (int i = 0; i < 300; ++i) {
        const bool best = i >= 1 && i < 100;  // the new game takes one of the hundred best places
        const bool last = i >= 202;
        EXPECT_EQ(fs::exists(games + "/game-" + std::to_string(i) + ".rec"), best || last) << i;
    }
    EXPECT_TRUE(fs::exists(dir + "/data/grulk/outside.rec"));
    std::size_t lines = 0;
    for (std::istringstream in(fileContents(path)); std::getline(in, file);) ++lines;
    EXPECT_EQ(lines, 303u);  // the score lines all stay
}
