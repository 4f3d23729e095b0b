/*
 * Plays moves out of room 3 and checks what they cost, which random draws they take, what the
 * screen showed and where the player ends up. Draws and keys are queued on the platform before a
 * move, which uses them up in order; its counters and recorded screens are read afterwards. A
 * normal move takes three draws, for GrulkMagic, GrulkGass and an earthquake, while a refused move
 * or a secret door takes none. Some tests call rollHazards alone, or play a whole turn with its
 * escape check.
 */
#include "commands/Movement.h"

#include <cmath>

#include "commands/Combat.h"
#include "commands/CommandTurn.h"
#include "commands/Treasure.h"
#include "support/GameFixture.h"

using namespace grulk;

namespace {

class MovementTest : public GameTest {
protected:
    // The expected figures count from strength and speed of 100 on level 1, unless a test sets
    // others.
    void SetUp() override {
        startPlay();
        game.state.room = 3;
    }
    // moveTo takes no room number: it reads targetRoom from the state, so that must be set first.
    void moveToRoom(float target) {
        game.state.targetRoom = target;
        moveTo(game);
    }
};

// One charge equals the level, so two on level 4 leave 100 - 4 - 4 = 92. The room is not marked as
// visited, because that happens only when a move succeeds.
TEST_F(MovementTest, RefusedMoveCostsTwiceAndDrawsNothing) {
    game.state.level = 4;
    moveToRoom(9);
    EXPECT_EQ(game.state.strength, 92);
    EXPECT_EQ(game.state.speed, 92);
    EXPECT_EQ(game.state.room, 3);
    EXPECT_EQ(platform.drawsTaken, 0u);
    EXPECT_EQ(duringPauses(18, 31, 51), std::vector<std::string>{"You can't move there."});
    EXPECT_EQ(game.map.visited[3], 0);
}

TEST_F(MovementTest, ExhaustionKillsAtTheFirstChargeThatLeavesLessThanOne) {
    game.state.level = 4;
    game.state.strength = 4;
    EXPECT_EQ(exitStatusOf([&] { moveToRoom(9); }), 0);
    EXPECT_EQ(game.state.strength, 0);  // died after the first of the two charges
    // Speed has paid 4 once as well, so a charge takes from both values before death ends the
    // game.
    EXPECT_EQ(game.state.speed, 96);
    EXPECT_EQ(text(13, 10, 22), "You are dead.");
}

// Without a passage from 3 to 3 the first move is refused and costs 2. With one it is an ordinary
// move: it costs 1 and earns experience.
TEST_F(MovementTest, MovingIntoOnesOwnRoomNeedsAPassageToItself) {
    moveToRoom(3);
    EXPECT_EQ(game.state.strength, 98);
    game.map.adjacent[3][3] = 1;
    platform.tape({0.9f, 0.9f, 0.9f});
    moveToRoom(3);
    EXPECT_EQ(game.state.strength, 97);
    EXPECT_EQ(game.state.experience, 1);
}

TEST_F(MovementTest, RoomTwentyIsEnteredAndLeftThroughItsPassages) {
    join(3, 20);
    join(20, 12);
    platform.tape({0.9f, 0.9f, 0.9f});
    moveToRoom(20);
    EXPECT_EQ(game.state.room, 20);
    EXPECT_EQ(game.map.visited[20], 1);
    EXPECT_EQ(game.state.strength, 99);  // charged once, not as a refused move
    EXPECT_EQ(text(13, 21, 28), " 3  12  ");

    platform.tape({0.9f, 0.9f, 0.9f});
    moveToRoom(12);
    EXPECT_EQ(game.state.room, 12);
    EXPECT_EQ(platform.drawsTaken, 6u);
}

// Experience gained and strength lost both equal the level, here 2. No passage joins 3 and 8, so
// the player is not asked which way to take.
TEST_F(MovementTest, SecretDoorOnlyAvoidsTheHazards) {
    game.state.level = 2;
    game.map.secretDoorTo[3] = 8;
    game.map.roomFeature[3][GrulkGass] = 1;
    join(8, 11);
    moveToRoom(8);
    EXPECT_EQ(platform.drawsTaken, 0u);
    EXPECT_EQ(duringPauses(18, 31, 48), std::vector<std::string>{"You snuck through!"});
    EXPECT_EQ(game.state.room, 8);
    EXPECT_EQ(game.state.experience, 2);
    EXPECT_EQ(game.state.strength, 98);
    EXPECT_EQ(game.map.visited[3], 1);
    EXPECT_EQ(game.map.visited[8], 1);
    EXPECT_EQ(text(13, 21, 25), " 11  ");
}

// The move goes by the destination in secretDoorTo, not by the SecretDoor flag.
TEST_F(MovementTest, ADoorWhoseFlagTheWandClearedStillLeadsThrough) {
    game.map.secretDoorTo[3] = 8;
    game.map.roomFeature[3][SecretDoor] = 0;
    moveToRoom(8);
    EXPECT_EQ(game.state.room, 8);
}

TEST_F(MovementTest, BothWaysOpenThePlayerChooses) {
    game.map.secretDoorTo[3] = 8;
    join(3, 8);
    platform.type("xs");  // other keys are ignored
    moveToRoom(8);
    EXPECT_EQ(platform.drawsTaken, 0u);
    EXPECT_EQ(shownText(platform.shown.front(), 18, 31, 51), "[S]ecret or [N]ormal?");
    EXPECT_EQ(game.state.room, 8);

    game.state.room = 3;
    platform.type("n");
    platform.tape({0.9f, 0.9f, 0.9f});
    moveToRoom(8);
    EXPECT_EQ(platform.drawsTaken, 3u);
    EXPECT_EQ(game.state.room, 8);
}

TEST_F(MovementTest, EveryMessageOfAMoveStandsThreeSeconds) {
    moveToRoom(9);  // refused
    game.map.secretDoorTo[3] = 8;
    moveToRoom(8);  // through the secret door
    game.state.room = 3;
    game.map.roomFeature[3][GrulkGass] = 1;
    join(3, 4);
    // The first draw belongs to GrulkMagic although the room has none; 0.1 then hits for
    // GrulkGass, and 0.5 is too high for an earthquake.
    platform.tape({0.5f, 0.1f, 0.5f});
    moveToRoom(4);  // struck by the GrulkGass
    EXPECT_EQ(platform.waits, (std::vector<std::optional<double>>{3, 3, 3}));
}

TEST_F(MovementTest, HazardsOfTheRoomBeingLeft) {
    struct Case {
        bool magic, gass;
        float magicDraw, gassDraw;
        float speed, strength;
    };
    // 50 - 1 is half of 100, less the charge of 1 for the move on level 1.
    const Case cases[] = {
        {true, true, 0.2f, 0.2f, 50 - 1, 50 - 1},  // both, GrulkMagic first
        {true, true, 0.215f, 0.215f, 99, 99},      // equal to the chance: nothing
        {false, false, 0.0f, 0.0f, 99, 99},        // no hazards, draws still taken
        {false, true, 0.0f, 0.1f, 99, 50 - 1},
    };
    for (const Case& c : cases) {
        game.state.room = 3;
        game.state.speed = 100;
        game.state.strength = 100;
        game.map.roomFeature[3][GrulkMagic] = c.magic;
        game.map.roomFeature[3][GrulkGass] = c.gass;
        join(3, 4);
        platform.drawsTaken = 0;
        platform.tape({c.magicDraw, c.gassDraw, 0.5f});
        moveToRoom(4);
        EXPECT_EQ(platform.drawsTaken, 3u);
        EXPECT_EQ(game.state.speed, c.speed);
        EXPECT_EQ(game.state.strength, c.strength);
        EXPECT_EQ(game.state.room, 4);
    }
    // The cases above left their own pauses and screens, which would otherwise mix with the
    // messages read below.
    platform.waits.clear();
    platform.shown.clear();
    game.state.room = 3;
    game.map.roomFeature[3][GrulkMagic] = 1;
    game.map.roomFeature[3][GrulkGass] = 1;
    platform.tape({0.1f, 0.1f, 0.5f});
    moveToRoom(4);
    EXPECT_EQ(duringPauses(18, 30, 54),
              (std::vector<std::string>{"Affected by GrulkMagic!  ", "Succumb to the GrulkGass!"}));
    EXPECT_EQ(duringPauses(19, 30, 53),
              (std::vector<std::string>{"Lose half your SPEED!   ", "Lose half your STRENGTH!"}));
}

// Halves are rounded down, not towards zero: 3.5 becomes 3 and -1.5 becomes -2. Calling
// rollHazards directly keeps the charge for a move out of these figures.
TEST_F(MovementTest, HalvingFloors) {
    game.state.speed = 7;
    game.state.strength = -3;  // left by an escape blow
    game.map.roomFeature[3][GrulkMagic] = 1;
    game.map.roomFeature[3][GrulkGass] = 1;
    platform.tape({0.0f, 0.0f, 0.5f});
    rollHazards(game);
    EXPECT_EQ(game.state.speed, 3);
    EXPECT_EQ(game.state.strength, -2);
}

TEST_F(MovementTest, EarthquakeRebuildsTheLevelBeforeTheMoveCompletes) {
    join(3, 4);
    game.map.visited[9] = 1;
    // 0.005 is below the earthquake chance of 0.01. The new level then takes 304 draws that do
    // nothing and one more to join room 1, 305 in all.
    platform.tape({0.5f, 0.5f, 0.005f});
    for (int i = 0; i < 304; ++i) platform.draws.push_back(0.99f);
    platform.tape({0.0f});  // room 1 joined to itself
    moveToRoom(4);
    EXPECT_EQ(platform.drawsTaken, 3u + 305u);
    EXPECT_EQ(game.state.room, 4);
    // The rebuild clears the marks of visited rooms, so rooms 3 and 4 can be marked only because
    // that is done after it.
    EXPECT_EQ(game.map.visited[9], 0);
    EXPECT_EQ(game.map.visited[3], 1);
    EXPECT_EQ(game.map.visited[4], 1);
    EXPECT_EQ(game.map.adjacent[3][4], 0);  // the new map need not join them
    const Grid& building = platform.shown.front();
    EXPECT_EQ(shownText(building, 18, 30, 43), "Earthquake!!! ");
    EXPECT_EQ(shownText(building, 19, 30, 48), "All rooms changed. ");
    EXPECT_EQ(shownText(building, 20, 30, 41), "Map is lost.");
}

TEST_F(MovementTest, EarthquakeStrikesOnlyBelowItsChance) {
    struct Case {
        float draw;
        bool strikes;
    };
    // nextafter gives the floats directly below and above 0.01f, so these cases pin the comparison
    // to strictly less than.
    const Case cases[] = {
        {std::nextafter(0.01f, 0.0f), true},
        {0.01f, false},  // equal to the chance: nothing
        {std::nextafter(0.01f, 1.0f), false},
        {0.0105f, false},
    };
    for (const Case& c : cases) {
        game.state.room = 3;
        // The passage is made anew for each case, since an earthquake in the case before removed
        // it.
        join(3, 4);
        // A case without an earthquake leaves its 305 level draws unused; left in the queue, they
        // would be taken as the next case's hazard draws.
        platform.draws.clear();
        platform.shown.clear();
        platform.drawsTaken = 0;
        platform.tape({0.5f, 0.5f, c.draw});
        for (int i = 0; i < 304; ++i) platform.draws.push_back(0.99f);
        platform.tape({0.0f});  // a new level: room 1 joined to itself
        moveToRoom(4);
        EXPECT_EQ(platform.drawsTaken, c.strikes ? 3u + 305u : 3u) << c.draw;
        EXPECT_EQ(game.map.adjacent[3][4], c.strikes ? 0 : 1) << c.draw;
        EXPECT_EQ(game.state.room, 4);
    }
}

TEST_F(MovementTest, EarthquakeOnLevelTwentyAnnouncesTheGrulkAgain) {
    game.state.level = 20;
    join(3, 4);
    platform.tape({0.5f, 0.5f, 0.0f});
    for (int i = 0; i < 304; ++i) platform.draws.push_back(0.99f);
    // 0.5 joins room 1 to room 11, and 0.96 puts the Grulk in room INT(0.96 * 20) + 1 = 20, where
    // the secret door of room 1 then leads. The key typed next answers the announcement.
    platform.tape({0.5f, 0.96f});
    platform.type("k");
    moveToRoom(4);
    EXPECT_EQ(game.map.secretDoorTo[1], 20);
    bool announced = false;
    // Other messages of the move are recorded too, so every screen is searched instead of one at a
    // fixed place.
    for (const Grid& g : platform.shown)
        if (shownText(g, 18, 31, 47) == "Grulk in room 20 ") announced = true;
    EXPECT_TRUE(announced);
}

TEST_F(MovementTest, EscapeCheckComesFirstExceptThroughTheSecretDoor) {
    game.map.roomFeature[3][Monster] = 1;
    game.map.monsterSpeed[3] = 50;
    game.map.monsterStrength[3] = 10;
    game.map.secretDoorTo[3] = 8;
    platform.type("m8\r");
    commandTurn(game);
    EXPECT_EQ(platform.drawsTaken, 0u);  // no escape check through the door
    EXPECT_EQ(game.state.room, 8);

    game.state.room = 3;
    platform.type("m9\r");
    // The monster draws first: 0.5 * 50 = 25. The player's speed is 99 after the move through the
    // door, so 0.9 * 99 gives 89 in whole numbers.
    platform.tape({0.5f, 0.9f});  // chase 25, flight 89: got away; then the move is refused
    commandTurn(game);
    EXPECT_EQ(platform.drawsTaken, 2u);
    EXPECT_EQ(game.state.room, 3);
    // The move through the door cost 1 and the refused one 2; getting away cost no strength.
    EXPECT_EQ(game.state.strength, 100 - 1 - 2);
}

}  // namespace
