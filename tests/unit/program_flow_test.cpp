#include <cstdlib>
#include <fstream>

#include "core/SavedGameFormat.h"
#include "session/ProgramFlow.h"
#include "support/GameFixture.h"

using namespace grulk;

namespace {

class ProgramFlowTest : public GameTest {
protected:
    // Level 1 with passages 1-2 and 2-3 and nothing else; room 3 has Treasure and GrulkMagic.
    void levelOneTape() {
        platform.tape({0.1f});                                      // room 2: passage to 1
        platform.tape({0.9f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f});        // room 2: no features
        platform.tape({0.9f, 0.1f});                                // room 3: passage to 2
        platform.tape({0.1f, 0.1f, 0.9f, 0.9f, 0.9f, 0.9f, 0.5f});  // Treasure, GrulkMagic; gold
        for (int r = 4; r <= 20; ++r)
            for (int i = 0; i < r - 1 + 6; ++i) platform.draws.push_back(0.99f);
    }
    int run(const StartOptions& options = {}) {
        return exitStatusOf([&] { runGame(game, options); });
    }
};

TEST(Seed, FromTheClockItIsTheHundredthsRoundedToTheNearest) {
    struct Case {
        double clock;
        std::uint32_t seed;
    };
    const Case cases[] = {
        {0, 0}, {40000.25, 4000025}, {1234.57, 123457}, {0.29, 29}, {86399.99, 8639999}, {12.345, 1235},
    };
    for (const Case& c : cases) EXPECT_EQ(seedFromClock(c.clock), c.seed) << c.clock;
}

TEST_F(ProgramFlowTest, TitleQuestionInstructionsAndTheFirstTurn) {
    platform.clock = 40000.25;
    platform.idle();      // the title stands its 10 seconds
    platform.type("y");   // instructions
    platform.type(" ");   // after the instruction screen
    platform.type("qn");  // quit in room 1, no printout
    levelOneTape();
    StartOptions options;
    options.seed = seedFromClock(platform.clock);
    EXPECT_EQ(run(options), 0);
    EXPECT_EQ(platform.seed, 4000025u);
    const Grid& title = platform.shown[0];
    EXPECT_EQ(shownText(title, 12, 34, 38), "Grulk");
    EXPECT_EQ(title.at(12, 34).foreground, 14);
    EXPECT_EQ(title.at(1, 1).background, 1);
    EXPECT_EQ(*platform.waits[0], 10);
    const Grid& question = platform.shown[1];
    EXPECT_EQ(shownText(question, 12, 1, 60), std::string(15, ' ') + "Do you wish to see the Grulk's Instructions? ");
    EXPECT_EQ(shownText(platform.shown[2], 1, 27, 46), "Grulk's Instructions");
    const Grid& preparing = platform.shown[3];
    EXPECT_EQ(shownText(preparing, 17, 17, 55), "Prepare to Challenge the Grulk's Maze!!");
    EXPECT_EQ(game.state.answerKey, "N");  // the printout question read last

    // The first turn's screen as a whole. GRULK_UPDATE_SNAPSHOTS=1 rewrites the snapshot.
    const Grid& turn = platform.shown[4];
    const std::string path = std::string(GRULK_FIXTURES) + "/first_turn.txt";
    if (std::getenv("GRULK_UPDATE_SNAPSHOTS")) {
        std::ofstream out(path);
        for (int r = 1; r <= 25; ++r) out << shownText(turn, r, 1, 80) << "\n";
    }
    std::ifstream file(path);
    std::vector<std::string> expected;
    for (std::string r; std::getline(file, r);) expected.push_back(r);
    ASSERT_EQ(expected.size(), 25u);
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(shownText(turn, r, 1, 80), expected[r - 1]) << "row " << r;
}

TEST_F(ProgramFlowTest, AKeyEndsTheTitleAndOnlyYShowsTheInstructions) {
    for (const char* answer : {"n", "\x1b", "\r", "Y"}) {
        platform.shown.clear();
        game.state.answerKey.clear();
        platform.type("a");  // ends the title at once and is used up
        platform.type(answer);
        if (std::string(answer) == "Y") platform.type(" ");
        platform.type("qn");
        levelOneTape();
        EXPECT_EQ(run(), 0);
        const bool instructions = shownText(platform.shown[2], 1, 27, 46) == "Grulk's Instructions";
        EXPECT_EQ(instructions, std::string(answer) == "Y") << answer;
        EXPECT_DOUBLE_EQ(platform.elapsed, 0);
    }
}

// --load: the title and the question as usual, level 1 built, then the file
// loaded as L loads it; a file that cannot be loaded is named on the prompt
// screen and the new game goes on. A hang-up save is removed once loaded.
TEST_F(ProgramFlowTest, AGameStartsWithTheSavedGameItIsGiven) {
    GameState saved;
    setStartValues(saved);
    saved.room = 3;
    saved.gold = 777;
    LevelMap savedMap;
    savedMap.visited[3] = 1;
    platform.files["kept.grk"] = savedGameText(saved, savedMap);
    bool loaded = false;
    console.listen([&](const Event& event) { loaded = loaded || event.kind == Event::Kind::loaded; });
    for (const bool removeAfterLoad : {false, true}) {
        loaded = false;
        platform.type(" n");
        levelOneTape();
        StartOptions options;
        options.load = "kept.grk";
        options.removeAfterLoad = removeAfterLoad;
        EXPECT_THROW(runGame(game, options), ScriptEnded);
        EXPECT_EQ(game.state.gold, 777);
        EXPECT_EQ(game.state.room, 3);
        EXPECT_TRUE(loaded);
        EXPECT_EQ(text(2, 69, 72), " 777");
        EXPECT_EQ(platform.files.count("kept.grk"), removeAfterLoad ? 0u : 1u);
        platform.files["kept.grk"] = savedGameText(saved, savedMap);
    }

    platform.type(" n");
    platform.type("k");  // after the error
    levelOneTape();
    StartOptions missing;
    missing.load = "gone.grk";
    loaded = false;
    EXPECT_THROW(runGame(game, missing), ScriptEnded);
    bool named = false;
    for (const Grid& shown : platform.shown)
        named = named || (shownText(shown, 12, 12, 45) == "Enter filename to load -->gone.grk" &&
                          shownText(shown, 14, 12, 25) == "File not found");
    EXPECT_TRUE(named);
    EXPECT_FALSE(loaded);
    EXPECT_EQ(game.state.gold, 0);
    EXPECT_EQ(line(18), "║    │                 │   ║  Enter your Command.      ║ │      Hazards!!     ║");
}

}  // namespace
