/*
 * Checks what retrieving treasure and using the wand do to the game state, the level map and the
 * screen. Each test prepares room 7, tapes the random draw that the command will take, runs the
 * command and compares the results. Two screens matter: the one kept from the command's pause and
 * the live one after it, because some changes may show only once the pause is over.
 */
#include "commands/Treasure.h"

#include <cmath>

#include "commands/Combat.h"
#include "commands/Movement.h"
#include "console/NumberFormat.h"
#include "support/GameFixture.h"

using namespace grulk;

namespace {

// Starts a game and puts the player in room 7, the room whose map entries the tests fill in.
// duringPause gives the last screen the platform kept, while text reads the screen as it stands
// now.
class TreasureTest : public GameTest {
protected:
    void SetUp() override {
        startPlay();
        game.state.room = 7;
    }
    const Grid& duringPause() const { return platform.shown.back(); }
};

TEST_F(TreasureTest, FoundGoldIsCappedAndAQuarterBecomesExperience) {
    struct Case {
        float level, gold, draw, found, experience;
    };
    // The amount is the draw times (gold + 1.25 * level), rounded down and limited to the gold in
    // the room. In the second case 0.5 * 101.25 = 50.625 gives 50, and a quarter of that, 12.5,
    // gives 12 experience.
    const Case cases[] = {
        {4, 100, 0.99f, 100, 25},  // 0.99 * 105 = 103.95: all of it
        {1, 100, 0.5f, 50, 12},   {1, 3, 0.99f, 3, 0}, {1, 4, 0.99f, 4, 1},
        {1, 7, 0.99f, 7, 1},      {1, 8, 0.99f, 8, 2}, {19, 0, 0.99f, 0, 0},  // no gold: the draw is still taken
    };
    for (const Case& c : cases) {
        game.state.level = c.level;
        // Starting from 10 and 1 shows that the find is added to what the player has and doesn't
        // replace it.
        game.state.gold = 10;
        game.state.experience = 1;
        game.map.goldAmount[7] = c.gold;
        game.map.roomFeature[7][Treasure] = 1;
        // Reset for each case, so that exactly one draw is required every time, even in a room
        // with 0 gold.
        platform.drawsTaken = 0;
        platform.tape({c.draw});
        retrieveTreasure(game);
        EXPECT_EQ(platform.drawsTaken, 1u);
        EXPECT_EQ(game.state.gold, 10 + c.found) << c.gold;
        EXPECT_EQ(game.state.experience, 1 + c.experience) << c.gold;
        EXPECT_EQ(game.map.goldAmount[7], 0);
        EXPECT_EQ(game.map.roomFeature[7][Treasure], 0);
        const std::string found = "You found " + screenNumber(c.found);
        // Columns are inclusive, so a text starting in column 31 ends in column 30 plus its
        // length.
        EXPECT_EQ(shownText(duringPause(), 18, 31, 30 + static_cast<int>(found.size())), found);
        EXPECT_EQ(shownText(duringPause(), 19, 31, 45), "pieces of Gold.");
        EXPECT_EQ(*platform.waits.back(), 3);
    }
    // A literal check of the first case, independent of screenNumber: the number stands between
    // two blanks, after the one that ends the words.
    EXPECT_EQ(shownText(platform.shown[0], 18, 31, 45), "You found  100 ");
}

TEST_F(TreasureTest, TheLevelWidensTheDrawByOneAndAQuarterALevel) {
    struct Case {
        float level, gold, draw, found;
    };
    const Case cases[] = {
        {20, 100, 0.5f, 62},   // 0.5 * (100 + 25) = 62.5
        {20, 100, 0.79f, 98},  // 0.79 * 125 = 98.75: just short of all of it
        {8, 300, 0.5f, 155},   // 0.5 * (300 + 10)
    };
    for (const Case& c : cases) {
        game.state.level = c.level;
        game.state.gold = 0;
        game.state.experience = 0;
        game.map.goldAmount[7] = c.gold;
        game.map.roomFeature[7][Treasure] = 1;
        platform.tape({c.draw});
        retrieveTreasure(game);
        EXPECT_EQ(game.state.gold, c.found) << c.level << " " << c.draw;
        // Experience follows the gold found and not the gold that was there: 62 found of 100 gives
        // 15, not 25.
        EXPECT_EQ(game.state.experience, std::floor(c.found / 4)) << c.level << " " << c.draw;
    }
}

TEST_F(TreasureTest, ThePanelShowsTheNewGoldOnlyAfterThePause) {
    game.map.goldAmount[7] = 100;
    game.map.roomFeature[7][Treasure] = 1;
    // Puts the old values on the screen first. During the pause it must still show 0 gold and the
    // treasure, and only afterwards 50 and a blanked field.
    updateStatus(game);
    platform.tape({0.5f});
    retrieveTreasure(game);
    EXPECT_EQ(shownText(duringPause(), 2, 69, 71), " 0 ");
    EXPECT_EQ(shownText(duringPause(), 18, 9, 21), "Gold in Room!");
    EXPECT_EQ(text(18, 9, 21), "             ");
    EXPECT_EQ(text(2, 69, 72), " 50 ");
}

TEST_F(TreasureTest, WandWorksAtTheChanceAndClearsTheRoomAfterItsPause) {
    for (int k = 1; k <= 6; ++k) game.map.roomFeature[7][k] = 1;
    // The slide starts absent, so finding it set afterwards proves that the wand made it, while
    // features 1 to 5 go from 1 to 0.
    game.map.roomFeature[7][GrulkSlide] = 0;
    game.map.goldAmount[7] = 500;
    game.map.monsterStrength[7] = 80;
    game.map.secretDoorTo[7] = 3;
    updateStatus(game);
    // A draw of exactly 0.175 already counts as success; the backfire test uses 0.1.
    platform.tape({0.175f});
    useWand(game);
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(game.map.roomFeature[7][k], 0) << k;
    EXPECT_EQ(game.map.roomFeature[7][GrulkSlide], 1);
    EXPECT_EQ(game.map.goldAmount[7], 0);
    // Only the feature flags and the gold are cleared. The monster's strength and the secret
    // door's target keep their numbers, which mean nothing while their flags are 0.
    EXPECT_EQ(game.map.monsterStrength[7], 80);
    EXPECT_EQ(game.map.secretDoorTo[7], 3);
    EXPECT_EQ(game.state.loopK, 7);
    EXPECT_EQ(game.state.experience, 0);
    const Grid& pause = duringPause();
    EXPECT_EQ(shownText(pause, 17, 31, 49), "Magic Wand works!! ");
    EXPECT_EQ(shownText(pause, 18, 31, 54), "All Hazards in room have");
    EXPECT_EQ(shownText(pause, 19, 31, 53), "been eliminated. Sorry,");
    EXPECT_EQ(shownText(pause, 20, 31, 51), "Treasure is gone too.");
    // The old panel stays up during the pause: the monster is still shown as present, and the live
    // screen changes only afterwards.
    EXPECT_EQ(shownText(pause, 5, 18, 33), "Present In Room!");
    EXPECT_EQ(*platform.waits.back(), 5);
    EXPECT_EQ(text(5, 18, 33), "Not Present!    ");
    EXPECT_EQ(text(16, 75, 78), "Yes!");
    EXPECT_EQ(text(13, 70, 73), "    ");
}

TEST_F(TreasureTest, WandBackfiresBelowTheChanceShowingTheHalvedValues) {
    // Odd values show the rounding: 101 / 2 = 50.5 becomes 50 and 7 / 2 = 3.5 becomes 3.
    game.state.speed = 101;
    game.state.strength = 7;
    game.map.roomFeature[7][Monster] = 1;
    platform.tape({0.1f});
    useWand(game);
    EXPECT_EQ(game.state.speed, 50);
    EXPECT_EQ(game.state.strength, 3);
    EXPECT_EQ(game.map.roomFeature[7][Monster], 1);
    const Grid& pause = duringPause();
    EXPECT_EQ(shownText(pause, 18, 31, 53), "Magic Wand backfires!! ");
    EXPECT_EQ(shownText(pause, 19, 31, 42), "Lose half of");
    EXPECT_EQ(shownText(pause, 20, 31, 49), "SPEED and STRENGTH.");
    // Unlike a working wand, a backfire updates the panel before the pause, so the halved values
    // are already visible.
    EXPECT_EQ(shownText(pause, 7, 60, 63), " 50 ");
    EXPECT_EQ(shownText(pause, 9, 60, 62), " 3 ");
    EXPECT_EQ(*platform.waits.back(), 3);
}

}  // namespace
