/*
 * These tests run the two endings, die and finalScore, each of which ends the program, so
 * exitStatusOf wraps the call and returns the exit status. A test first sets the player's values
 * and queues the keys the dialog will read, then checks the screen, the printed lines and the
 * recorded events.
 */
#include "records/Endings.h"

#include "support/GameFixture.h"

using namespace grulk;

namespace {

class EndingsTest : public GameTest {
protected:
    void SetUp() override { startPlay(); }
    // Sets the five values that the final score screen lists; the rest of the state stays as
    // startPlay left it.
    void values(float strength, float speed, float gold, float experience, float level) {
        game.state.strength = strength;
        game.state.speed = speed;
        game.state.gold = gold;
        game.state.experience = experience;
        game.state.level = level;
    }
};

TEST_F(EndingsTest, DeathShowsOnlyItsMessage) {
    platform.type("y");
    EXPECT_EQ(exitStatusOf([&] { die(game); }), 0);
    EXPECT_EQ(text(13, 10, 55), "You are dead.  Better luck next time, SUCKER!!");
    for (int r = 1; r <= 25; ++r) {
        if (r == 13) continue;
        EXPECT_EQ(line(r), "") << r;
    }
    // The queued "y" is still there, so dying asks nothing and waits for no key.
    EXPECT_EQ(platform.keys.size(), 1u);
}

TEST_F(EndingsTest, FinalScoreScreen) {
    values(90, 90, 60, 10, 2);
    platform.type("n");
    EXPECT_EQ(exitStatusOf([&] { finalScore(game); }), 0);
    const std::vector<std::string> expected = {
        "",
        "Congratulations!!  You made it out alive.",
        "Your aggregrate score and final statistics are listed below.",
        "",
        "Aggregate score -->             100",
        "Strength -->                    90",
        "Speed -->                       90",
        "Gold Pieces -->                 60",
        "Experience Points -->           10",
        "You finished on level -->       2",
        "",
        "Do you want a printout?",
    };
    for (int r = 1; r <= 12; ++r) EXPECT_EQ(line(r), expected[r - 1]) << r;
    // Row 5 was compared without trailing blanks; this checks the blank on both sides of the
    // number, which starts in column 32.
    EXPECT_EQ(text(5, 32, 36), " 100 ");
    // The question is 23 characters long, so the cursor waits right behind it.
    EXPECT_EQ(platform.shown.back().cursorColumn, 24);
    EXPECT_EQ(game.state.answerKey, "N");
    EXPECT_TRUE(platform.printed.empty());
}

TEST_F(EndingsTest, TheGameEndsOutOnlyPastTheLastLevel) {
    const std::pair<float, const char*> cases[] = {{1, "quit"}, {20, "quit"}, {21, "out"}};
    for (const auto& [level, ending] : cases) {
        values(90, 90, 60, 10, level);
        // Events pile up over the passes; without this, the endings of earlier levels would be
        // counted again.
        platform.events.clear();
        platform.type("n");
        EXPECT_EQ(exitStatusOf([&] { finalScore(game); }), 0);
        std::vector<std::string> endings;
        for (const Event& event : platform.events)
            if (event.kind == Event::Kind::ending) endings.push_back(event.text);
        EXPECT_EQ(endings, std::vector<std::string>{ending}) << level;
    }
}

TEST_F(EndingsTest, ScoreFormulaOnScreenAndOnPaper) {
    struct Case {
        float strength, speed, gold, experience, level;
        const char* screen;
        const char* paper;
    };
    // The screen figures fit (strength + speed + gold + experience - 200) * level, with nothing
    // below 0: 250 - 200 = 50, times 2 is 100, while 20 - 200 is negative and shows 0. The paper
    // figures are the plain sum, 250 and 20, without the level.
    const Case cases[] = {
        {100, 100, 0, 0, 1, " 0 ", " 200 "},
        {90, 90, 60, 10, 2, " 100 ", " 250 "},
        {10, 10, 0, 0, 3, " 0 ", " 20 "},
        {500, 400, 100000, 3000, 21, " 2177700 ", " 103900 "},
    };
    for (const Case& c : cases) {
        values(c.strength, c.speed, c.gold, c.experience, c.level);
        platform.printed.clear();
        // "y" asks for the printout and the blank answers the wait for the printer; the name comes
        // next.
        platform.type("y ");
        platform.type("Ann\r");
        EXPECT_EQ(exitStatusOf([&] { finalScore(game); }), 0);
        EXPECT_EQ(text(5, 32, 31 + static_cast<int>(std::string(c.screen).size())), c.screen);
        ASSERT_EQ(platform.printed.size(), 9u);
        // Index 3 follows the title and two empty lines.
        EXPECT_EQ(platform.printed[3], std::string("Aggregate score -->") + std::string(20, ' ') + c.paper);
    }
}

TEST_F(EndingsTest, PrintoutDialogAndReport) {
    values(100, 100, 0, 0, 1);
    platform.type("Y");
    // A key without a character comes as two characters led by a null, and must count as one key
    // press.
    platform.keys.push_back(std::string("\0;", 2));  // any key when the printer is ready
    platform.type("Bob Smith\r");
    EXPECT_EQ(exitStatusOf([&] { finalScore(game); }), 0);
    EXPECT_EQ(line(12), "Do you want a printout?");
    EXPECT_EQ(line(13), "Press any key when printer is ready.");
    EXPECT_EQ(text(22, 29, 55), std::string(27, ' '));
    EXPECT_EQ(line(24), "Enter Name -->? Bob Smith");
    EXPECT_EQ(game.state.playerName, "Bob Smith");
    const std::vector<std::string> expected = {
        "Game results for Bob Smith",
        "",
        "",
        "Aggregate score -->                     200 ",
        "Strength -->                            100 ",
        "Speed -->                               100 ",
        "Gold Pieces -->                         0 ",
        "Experience Points -->                   0 ",
        "You finished on level -->               1 ",
    };
    EXPECT_EQ(platform.printed, expected);
}

TEST_F(EndingsTest, PrinterFaultEndsWithStatusOne) {
    values(100, 100, 0, 0, 1);
    platform.printerFails = true;
    // The same three answers as for a good printout; the fault shows only once printing starts,
    // and the key queued below then closes the report.
    platform.type("y x\r");
    platform.keysAfterDrop.push_back("k");
    EXPECT_EQ(exitStatusOf([&] { finalScore(game); }), 1);
    EXPECT_EQ(line(25), "Hit any key to return to system");
    EXPECT_EQ(line(23), "Device fault in module GRULK    at address printReport");
}

}  // namespace
