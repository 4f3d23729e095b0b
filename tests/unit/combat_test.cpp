/*
 * Runs fightRound and escapeCheck against a monster in room 6 with the random draws queued in
 * advance, and checks strengths, experience, gold and the screens captured at each pause. An
 * exchange takes four draws in a fixed order: the player's blow, the monster's blow, the monster's
 * initiative, the player's initiative. A blow draw is multiplied by the striker's strength and an
 * initiative draw by that side's speed, so strength and speed must be set before a test works out
 * its draws.
 */
#include "commands/Combat.h"

#include <optional>

#include "commands/Movement.h"
#include "commands/Treasure.h"
#include "support/GameFixture.h"

using namespace grulk;

namespace {

class CombatTest : public GameTest {
protected:
    void SetUp() override {
        startPlay();
        game.state.room = 6;
        game.map.roomFeature[6][Monster] = 1;
    }
    // Sets the two numbers only. The Monster flag is separate, and a kill clears it, so a test
    // that fights again afterwards has to raise the flag itself.
    void monster(float strength, float speed) {
        game.map.monsterStrength[6] = strength;
        game.map.monsterSpeed[6] = speed;
    }
    // A draw that makes INT(draw * of) come out as value.
    static float drawFor(double value, double of) { return static_cast<float>((value + 0.5) / of); }
};

TEST_F(CombatTest, ReducedBlowsAndExperienceFollowTheStoredFactors) {
    struct Case {
        double blow;
        float reduced;
        float experience;
    };
    // A reduced blow is a third, rounded down: 20 gives 6 and 40 gives 13. Experience behaves as a
    // factor a hair under 0.7, so 20 gives 13 and not 14, and 10 gives 6 and not 7. A blow of 1
    // rounds to nothing both ways.
    const Case cases[] = {{20, 6, 13}, {40, 13, 27}, {60, 20, 41}, {1, 0, 0}, {9, 3, 6}, {10, 3, 6}};
    for (const Case& c : cases) {
        // The player strikes first: the monster's blow comes back reduced.
        game.state.strength = 1000;
        game.state.experience = 0;
        game.map.roomFeature[6][Monster] = 1;
        monster(1000, 50);
        // The last two draws decide who leads: 0.1 of the monster's speed 50 is 5, against 90 for
        // the player at speed 100.
        platform.tape({drawFor(c.blow, 1000), drawFor(c.blow, 1000), 0.1f, 0.9f});
        fightRound(game);
        EXPECT_EQ(game.state.strength, 1000 - c.reduced) << c.blow;
        EXPECT_EQ(game.map.monsterStrength[6], 1000 - c.blow) << c.blow;
        EXPECT_EQ(game.state.experience, c.experience) << c.blow;

        // The monster strikes first: the player's blow is reduced, Experience is not.
        game.state.strength = 1000;
        game.state.experience = 0;
        monster(1000, 50);
        // Now the monster leads, with 0.9 * 50 = 45 against 0.01 * 100 = 1.
        platform.tape({drawFor(c.blow, 1000), drawFor(c.blow, 1000), 0.9f, 0.01f});
        fightRound(game);
        EXPECT_EQ(game.state.strength, 1000 - c.blow) << c.blow;
        EXPECT_EQ(game.map.monsterStrength[6], 1000 - c.reduced) << c.blow;
        EXPECT_EQ(game.state.experience, c.experience) << c.blow;
    }
}

TEST_F(CombatTest, AnExchangeShowsTheBlowThenTheOutcome) {
    monster(40, 50);
    platform.tape({0.2f, 0.5f, 0.5f, 0.5f});  // blows 20 and 20; initiative 25 against 50
    fightRound(game);
    // Each list holds one entry per pause. The first-blow line is gone by the second pause, and
    // the outcome lines are still blank during the first.
    EXPECT_EQ(duringPauses(18, 31, 55), (std::vector<std::string>{"You Deal the First Blow!!", std::string(25, ' ')}));
    EXPECT_EQ(duringPauses(19, 31, 54), (std::vector<std::string>{std::string(24, ' '), "Monster is still alive! "}));
    EXPECT_EQ(duringPauses(20, 31, 49), (std::vector<std::string>{std::string(19, ' '), "Fight again or run."}));
    EXPECT_EQ(*platform.waits[0], 2);
    // The panel during the first pause already shows both new strengths.
    EXPECT_EQ(shownText(platform.shown[0], 9, 22, 25), " 20 ");
    // The player struck first, so the monster's 20 is cut to 6 and 100 becomes 94.
    EXPECT_EQ(shownText(platform.shown[0], 9, 60, 63), " 94 ");
    EXPECT_EQ(shownText(platform.shown[0], 2, 51, 53), " 0 ");
    // Experience is credited after the first pause, so the panel goes from 0 to 13 between the
    // two.
    EXPECT_EQ(shownText(platform.shown[1], 2, 51, 54), " 13 ");
}

TEST_F(CombatTest, ATieGoesToThePlayer) {
    game.state.speed = 50;
    monster(40, 50);
    // Both initiatives come to 25, which is 0.5 * 50 on either side.
    platform.tape({0.1f, 0.1f, 0.5f, 0.5f});
    fightRound(game);
    EXPECT_EQ(shownText(platform.shown[0], 18, 31, 55), "You Deal the First Blow!!");
}

TEST_F(CombatTest, AMonsterAtZeroIsDeadAndOneAtOneLives) {
    monster(20, 50);
    // drawFor(20, 100) is 0.205, which gives 20.5 and is cut to 20. The half keeps float rounding
    // from slipping to 19.
    platform.tape({drawFor(20, 100), 0.5f, 0.1f, 0.9f});
    fightRound(game);
    EXPECT_EQ(game.map.roomFeature[6][Monster], 0);
    EXPECT_EQ(game.map.monsterStrength[6], 0);
    EXPECT_EQ(game.map.monsterSpeed[6], 0);
    EXPECT_EQ(duringPauses(19, 31, 53).back(), "You killed the monster!");
    EXPECT_EQ(text(5, 18, 33), "Not Present!    ");

    // The kill above cleared the flag, the strength and the speed, so the monster is set up again,
    // now one point stronger than the blow.
    game.map.roomFeature[6][Monster] = 1;
    game.state.strength = 100;
    monster(21, 50);
    platform.tape({drawFor(20, 100), 0.5f, 0.1f, 0.9f});
    fightRound(game);
    EXPECT_EQ(game.map.roomFeature[6][Monster], 1);
    EXPECT_EQ(game.map.monsterStrength[6], 1);

    monster(500, 0.5f);  // a speed below 1 (only from a file) dies at the end of any exchange
    platform.tape({0.0f, 0.0f, 0.1f, 0.9f});
    fightRound(game);
    EXPECT_EQ(game.map.roomFeature[6][Monster], 0);
}

TEST_F(CombatTest, BelowZeroThePlayerDiesAtOnceAtZeroTheExchangeRunsOut) {
    game.state.strength = 10;
    monster(100, 100);
    // The monster leads with a blow of 11 against strength 10. The total would be -1, so the game
    // ends before the player's blow can earn experience, and strength is left at 0.
    platform.tape({0.5f, drawFor(11, 100), 0.9f, 0.01f});
    EXPECT_EQ(exitStatusOf([&] { fightRound(game); }), 0);
    EXPECT_EQ(game.state.strength, 0);
    EXPECT_EQ(game.state.experience, 0);
    EXPECT_EQ(text(13, 10, 22), "You are dead.");

    startPlay();
    game.state.room = 6;
    game.state.strength = 10;
    game.map.roomFeature[6][Monster] = 1;
    monster(100, 100);
    // A blow of exactly 10 leaves 0, which does not end the exchange: the player still strikes and
    // both pauses are shown.
    platform.tape({0.5f, drawFor(10, 100), 0.9f, 0.01f});
    fightRound(game);
    EXPECT_EQ(game.state.strength, 0);
    EXPECT_EQ(game.state.experience, 3);  // INT(5 * 0.7)
    EXPECT_EQ(platform.waits.size(), 2u);
}

TEST_F(CombatTest, EscapeStrikesOrLetsGoAndTheMonsterTakesTheGold) {
    struct Case {
        float chaseDraw, flightDraw;
        std::optional<float> blowDraw;
        float gold;
        const char* first;
        float strength;
    };
    const Case cases[] = {
        {0.9f, 0.1f, 0.5f, 120, "Monster hit you when you", 100 - 30},  // INT(200 * 0.5 * 0.3)
        {0.5f, 0.5f, std::nullopt, 0, "You got away!", 100},            // a tie lets the player go
        {0.1f, 0.9f, std::nullopt, 50, "You got away!", 100},
    };
    for (const Case& c : cases) {
        platform.waits.clear();
        platform.shown.clear();
        game.state.strength = 100;
        game.state.speed = 100;
        monster(200, 100);
        game.map.goldAmount[6] = c.gold;
        game.map.roomFeature[6][Treasure] = c.gold > 0;
        // A third draw is taken only when the monster catches the player, so the count and the
        // empty queue together show that no blow is rolled on a clean escape.
        platform.drawsTaken = 0;
        platform.tape({c.chaseDraw, c.flightDraw});
        if (c.blowDraw) platform.tape({*c.blowDraw});
        escapeCheck(game);
        EXPECT_EQ(platform.drawsTaken, c.blowDraw ? 3u : 2u);
        EXPECT_TRUE(platform.draws.empty());
        EXPECT_EQ(game.state.strength, c.strength);
        const Grid& pause = platform.shown.back();
        const std::string first = c.first;
        EXPECT_EQ(shownText(pause, 18, 31, 30 + static_cast<int>(first.size())), first);
        if (c.blowDraw) {
            EXPECT_EQ(shownText(pause, 19, 31, 54), "turned your back to run.");
        }
        EXPECT_EQ(shownText(pause, 20, 31, 51), c.gold > 0 ? "Monster got the Gold!" : std::string(21, ' '));
        EXPECT_EQ(shownText(pause, 18, 9, 21), std::string(13, ' '));  // the panel knows the gold is gone
        EXPECT_EQ(game.map.goldAmount[6], 0);
        EXPECT_EQ(game.map.roomFeature[6][Treasure], 0);
        EXPECT_EQ(*platform.waits.back(), 3);
    }
}

TEST_F(CombatTest, TheGrulkStrikesARunnerForAtMost899) {
    monster(3000, 3000);
    // The blow is just under 3000 * 0.3 = 900 and is cut to 899, which takes strength 100 down to
    // -799.
    platform.tape({0.99f, 0.0f, 0.99999994f});
    escapeCheck(game);
    EXPECT_EQ(game.state.strength, 100 - 899);  // no death test here
}

}  // namespace
