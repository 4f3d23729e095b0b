#include <random>

#include "core/LevelGenerator.h"
#include "support/GameFixture.h"

using namespace grulk;

namespace {

class LevelGeneratorTest : public GameTest {
protected:
    // Draws of a level where nothing happens: 190 passage draws and 114
    // feature draws, all too high.
    static constexpr int quietDraws = 190 + 19 * 6;
    void quiet(int count = quietDraws) {
        for (int i = 0; i < count; ++i) platform.draws.push_back(0.99f);
    }
};

TEST_F(LevelGeneratorTest, AQuietLevelJoinsRoomOneAndLeavesTheScratchFields) {
    game.state.level = 1;
    game.map.visited[3] = 1;
    game.map.goldAmount[3] = 77;
    game.map.monsterStrength[3] = 55;  // kept: only rooms with a monster get new values
    quiet();
    platform.tape({0.3f});  // room 1 has no passage: u = INT(0.3 * 20) + 1 = 7
    generateLevel();
    EXPECT_EQ(platform.drawsTaken, static_cast<std::size_t>(quietDraws + 1));
    EXPECT_TRUE(platform.draws.empty());
    EXPECT_EQ(game.map.adjacent[1][7], 1);
    EXPECT_EQ(game.map.adjacent[7][1], 1);
    EXPECT_EQ(game.map.visited[3], 0);
    EXPECT_EQ(game.map.goldAmount[3], 0);
    EXPECT_EQ(game.map.monsterStrength[3], 55);
    const GameState& s = game.state;
    EXPECT_EQ(s.loopI, 21);
    EXPECT_EQ(s.genLoopA, 21);
    EXPECT_EQ(s.genLoopB, 7);
    EXPECT_EQ(s.loopK, 21);
    EXPECT_EQ(s.genLoopC, 20);
    EXPECT_EQ(s.genLoopD, 7);
    EXPECT_EQ(s.genChance, 0.3f);
}

TEST_F(LevelGeneratorTest, RoomOneMayBeJoinedToItselfOnly) {
    game.state.level = 2;
    quiet();
    platform.tape({0.0f});
    generateLevel();
    EXPECT_EQ(game.map.adjacent[1][1], 1);
    for (int j = 2; j <= 20; ++j) EXPECT_EQ(game.map.adjacent[1][j], 0);
}

TEST_F(LevelGeneratorTest, DrawsOfOneRoomComeInOrder) {
    game.state.level = 3;
    // Room 2: passage to room 1, then Treasure, no GrulkMagic, no GrulkGass,
    // Monster, SecretDoor, no GrulkSlide; the door's destination drawn as 2
    // becomes 1; monster strength and speed; gold.
    platform.tape({0.1f, 0.1f, 0.9f, 0.9f, 0.2f, 0.3f, 0.9f, 0.05f, 0.5f, 0.25f, 0.5f});
    quiet(quietDraws - 7);  // no join draw: room 1 has its passage
    generateLevel();
    EXPECT_EQ(platform.drawsTaken, static_cast<std::size_t>(quietDraws + 4));
    const LevelMap& m = game.map;
    EXPECT_EQ(m.adjacent[2][1], 1);
    EXPECT_EQ(m.adjacent[1][2], 1);
    EXPECT_EQ(m.roomFeature[2][Treasure], 1);
    EXPECT_EQ(m.roomFeature[2][GrulkMagic], 0);
    EXPECT_EQ(m.roomFeature[2][GrulkGass], 0);
    EXPECT_EQ(m.roomFeature[2][Monster], 1);
    EXPECT_EQ(m.roomFeature[2][SecretDoor], 1);
    EXPECT_EQ(m.roomFeature[2][GrulkSlide], 0);
    EXPECT_EQ(m.secretDoorTo[2], 1);
    EXPECT_EQ(m.monsterStrength[2], (50 + 10) * 3);
    EXPECT_EQ(m.monsterSpeed[2], (25 + 10) * 3);
    EXPECT_EQ(m.goldAmount[2], (75 + 51) * 3);
}

TEST_F(LevelGeneratorTest, ADrawEqualToItsChanceDoesNothing) {
    game.state.level = 1;
    platform.tape({0.175f});                                    // room 2's passage
    platform.tape({0.60f, 0.30f, 0.30f, 0.50f, 0.38f, 0.30f});  // room 2's features
    quiet(quietDraws - 7);
    platform.tape({0.5f});
    generateLevel();
    EXPECT_EQ(game.map.adjacent[2][1], 0);
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(game.map.roomFeature[2][k], 0) << k;
}

TEST_F(LevelGeneratorTest, RoomTwentyStopsAtItsThirdPassage) {
    game.state.level = 1;
    quiet(quietDraws - 19 - 6);               // everything before room 20
    platform.tape({0.0f, 0.9f, 0.1f, 0.1f});  // passages to 1, 3 and 4, then no more tries
    quiet(6);
    generateLevel();
    EXPECT_EQ(platform.drawsTaken, static_cast<std::size_t>(quietDraws - 15));
    EXPECT_EQ(game.map.adjacent[20][1] + game.map.adjacent[20][3] + game.map.adjacent[20][4], 3);
    EXPECT_EQ(game.map.adjacent[20][5], 0);
    EXPECT_EQ(game.state.genLoopC, 4);
}

TEST_F(LevelGeneratorTest, LevelTwentyPlacesAndAnnouncesTheGrulk) {
    startPlay();
    game.state.level = 20;
    console.setCursor(18, 31);
    console.printText("One moment please...", true);
    quiet();
    platform.tape({0.5f, 0.2f});  // room 1 joined to 11; the Grulk in room INT(0.2 * 20) + 1 = 5
    platform.type("x");
    generateLevel();
    EXPECT_EQ(text(18, 31, 50), "Grulk in room 5 ....");  // the tail of the earlier line stays
    EXPECT_TRUE(platform.keys.empty());
    const LevelMap& m = game.map;
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(m.roomFeature[5][k], k == Treasure || k == Monster || k == SecretDoor) << k;
    EXPECT_EQ(m.secretDoorTo[5], 1);
    EXPECT_EQ(m.roomFeature[1][SecretDoor], 1);
    EXPECT_EQ(m.secretDoorTo[1], 5);
    EXPECT_EQ(m.monsterStrength[5], 3000);
    EXPECT_EQ(m.monsterSpeed[5], 3000);
    EXPECT_EQ(m.goldAmount[5], 100000);
    EXPECT_EQ(game.state.loopI, 7);
}

TEST_F(LevelGeneratorTest, TheGrulkMayWaitInRoomOne) {
    game.state.level = 20;
    quiet();
    platform.tape({0.5f, 0.0f});
    platform.type(" ");
    generateLevel();
    EXPECT_EQ(game.map.secretDoorTo[1], 1);
    EXPECT_EQ(game.map.roomFeature[1][Monster], 1);
    EXPECT_EQ(game.map.monsterStrength[1], 3000);
}

// Room 1 never gets Treasure, so a new level leaves no gold there, whatever it
// held: the Grulk's 100000 moved away by an earthquake, or gold from a file.
TEST_F(LevelGeneratorTest, RoomOneKeepsNoGoldFromTheLevelBefore) {
    startPlay();
    game.state.level = 20;
    quiet();
    platform.tape({0.5f, 0.0f});  // room 1 joined to 11; the Grulk in room 1
    platform.type(" ");
    generateLevel();
    ASSERT_EQ(game.map.goldAmount[1], 100000);
    quiet();
    platform.tape({0.5f, 0.2f});  // an earthquake: the Grulk now in room 5
    platform.type(" ");
    generateLevel();
    EXPECT_EQ(game.map.goldAmount[1], 0);
    EXPECT_EQ(game.map.roomFeature[1][Treasure], 0);
    EXPECT_EQ(game.map.goldAmount[5], 100000);
    EXPECT_TRUE(platform.draws.empty());

    game.state.level = 3;
    game.map.goldAmount[1] = 777;  // as a saved game may hold it
    quiet();
    platform.tape({0.5f});
    generateLevel();
    EXPECT_EQ(game.map.goldAmount[1], 0);
    EXPECT_TRUE(platform.draws.empty());
}

TEST_F(LevelGeneratorTest, InvariantsHoldOnManyLevels) {
    platform.drawsAfterTape.emplace(12345);
    for (int run = 0; run < 400; ++run) {
        const int level = run % 19 + 1;
        game.state.level = static_cast<float>(level);
        generateLevel();
        const LevelMap& m = game.map;
        for (int k = 1; k <= 6; ++k) EXPECT_EQ(m.roomFeature[1][k], 0);
        EXPECT_EQ(m.goldAmount[1], 0);
        EXPECT_EQ(m.secretDoorTo[1], 0);
        int roomOnePassages = 0;
        for (int j = 1; j <= 20; ++j) roomOnePassages += static_cast<int>(m.adjacent[1][j]);
        EXPECT_GE(roomOnePassages, 1);
        int lower = 0;
        for (int j = 2; j < 20; ++j) lower += static_cast<int>(m.adjacent[20][j]);
        EXPECT_LE(lower, 3);
        for (int r = 1; r <= 20; ++r) {
            EXPECT_EQ(m.visited[r], 0);
            for (int j = 1; j <= 20; ++j) EXPECT_EQ(m.adjacent[r][j], m.adjacent[j][r]);
            if (m.has(r, SecretDoor)) {
                EXPECT_NE(m.secretDoorTo[r], r);
                EXPECT_GE(m.secretDoorTo[r], 1);
                EXPECT_LE(m.secretDoorTo[r], 20);
            } else {
                EXPECT_EQ(m.secretDoorTo[r], 0);
            }
            if (m.has(r, Monster)) {
                EXPECT_GE(m.monsterStrength[r], 10 * level);
                EXPECT_LE(m.monsterSpeed[r], 109 * level);
            }
            if (m.has(r, Treasure)) {
                EXPECT_GE(m.goldAmount[r], 51 * level);
                EXPECT_LE(m.goldAmount[r], 200 * level);
            } else {
                EXPECT_EQ(m.goldAmount[r], 0);
            }
        }
    }
}

}  // namespace
