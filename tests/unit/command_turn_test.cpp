/*
 * Types keys into a started game, runs a single commandTurn (playTurns in one test), and checks
 * the state, the final screen and the screens seen on the way. The platform records each wait in
 * waits together with the screen at that moment in shown, under the same index. A wait for a key
 * has no time limit and a pause has one, which is how the tests tell them apart. In most tests
 * shown[0] is the prompt for the command and shown[1] is what the command put up.
 */
#include "commands/CommandTurn.h"
#include "session/ProgramFlow.h"
#include "support/GameFixture.h"

using namespace grulk;

namespace {

class CommandTurnTest : public GameTest {
protected:
    void SetUp() override { startPlay(); }

    // The screen shown during the last wait with a time limit (a pause).
    const Grid& duringLastPause() const {
        // Counts down with the test before the decrement, because an unsigned index can never be
        // below zero. Waits for keys hold no value and are passed over.
        for (std::size_t i = platform.waits.size(); i-- > 0;)
            if (platform.waits[i]) return platform.shown[i];
        // Without a pause there is no screen to refer to, so the test fails here.
        throw std::logic_error("no pause");
    }
};

// A message of one or two lines and where it must appear. The second line sits on the row below
// the first; when second is null there is none, and secondColumn is not used.
struct Refusal {
    const char* key;
    int row;
    int column;
    const char* first;
    int secondColumn;
    const char* second;
};

TEST_F(CommandTurnTest, RefusalsShowTheirMessagePauseAndClear) {
    // Any room but the first will do: Q would be accepted in room one.
    game.state.room = 2;
    const Refusal refusals[] = {
        {"f", 18, 31, "Nothing to fight!", 0, nullptr},
        {"Q", 18, 31, "Must be in room one.", 0, nullptr},
        {"s", 18, 31, "There is no GrulkSlide", 31, "in this room."},
        {"z", 18, 31, "Not Valid Input. ", 32, "Try Again!"},
    };
    for (const Refusal& r : refusals) {
        platform.waits.clear();
        platform.shown.clear();
        platform.keys.push_back(r.key);
        const GameState before = game.state;
        commandTurn(game);
        const Grid& pause = duringLastPause();
        // The last column is inclusive, hence the minus one: 17 characters from column 31 end at
        // column 47.
        EXPECT_EQ(shownText(pause, r.row, r.column, r.column + static_cast<int>(std::string(r.first).size()) - 1),
                  r.first);
        if (r.second) {
            const int end = r.secondColumn + static_cast<int>(std::string(r.second).size()) - 1;
            EXPECT_EQ(shownText(pause, r.row + 1, r.secondColumn, end), r.second);
        }
        EXPECT_EQ(*platform.waits.back(), 3);
        // The whole message box must be blank again, and not just the columns this message used.
        for (int row = 17; row <= 22; ++row) EXPECT_EQ(text(row, 29, 55), std::string(27, ' ')) << r.key;
        EXPECT_EQ(game.state.strength, before.strength);
        EXPECT_EQ(game.state.commandKey, upperCase(r.key));
    }
    EXPECT_EQ(game.map.visited[2], 1);  // S marks the room visited even without a slide
}

TEST_F(CommandTurnTest, RetrieveIsRefusedWhileAMonsterGuardsTheGold) {
    game.map.roomFeature[1][Monster] = 1;
    platform.type("r");
    commandTurn(game);
    const Grid& pause = duringLastPause();
    EXPECT_EQ(shownText(pause, 19, 31, 53), "Sorry, the monsters are");
    EXPECT_EQ(shownText(pause, 20, 31, 52), "guarding the Treasure.");
    // These are the 19 columns where the prompt "Enter your Command." stood, so it must be wiped
    // before the message is shown.
    EXPECT_EQ(shownText(pause, 18, 31, 49), std::string(19, ' '));
}

TEST_F(CommandTurnTest, TheTurnPromptsAndReadsTheKeyInTheCommandBox) {
    platform.type("z");
    commandTurn(game);
    const Grid& atKey = platform.shown.front();
    EXPECT_EQ(shownText(atKey, 18, 31, 49), "Enter your Command.");
    EXPECT_EQ(atKey.cursorRow, 21);
    EXPECT_EQ(atKey.cursorColumn, 16);
    EXPECT_EQ(shownText(atKey, 7, 60, 64), " 100 ");  // the panel is refreshed first
}

TEST_F(CommandTurnTest, ExhaustedPlayerDiesAtTheStartOfTheTurn) {
    // Either value at zero or below is enough to end the game.
    for (const auto& [strength, speed] : {std::pair{0.0f, 10.0f}, {10.0f, 0.0f}, {-3.0f, 5.0f}}) {
        game.state.strength = strength;
        game.state.speed = speed;
        platform.type("z");
        EXPECT_EQ(exitStatusOf([&] { commandTurn(game); }), 0);
        EXPECT_EQ(text(13, 10, 55), "You are dead.  Better luck next time, SUCKER!!");
        EXPECT_EQ(platform.keys.size(), 1u);  // no key was read
        platform.keys.clear();
    }
}

TEST_F(CommandTurnTest, TradeAveragesInAnyRoomWithoutAMessage) {
    struct Case {
        float strength, speed, experience, result;
    };
    // Both values become half the sum of strength, speed and experience, rounded down: (5 + 6 + 0)
    // / 2 = 5.5 gives 5, and (100 + 100 + 45) / 2 = 122.5 gives 122.
    for (const Case c : {Case{5, 6, 0, 5}, Case{100, 100, 45, 122}, Case{7, 3, 1000, 505}}) {
        game.state.room = 9;
        game.state.strength = c.strength;
        game.state.speed = c.speed;
        game.state.experience = c.experience;
        platform.type("t");
        commandTurn(game);
        EXPECT_EQ(game.state.strength, c.result);
        EXPECT_EQ(game.state.speed, c.result);
        EXPECT_EQ(game.state.experience, 0);
        EXPECT_EQ(game.state.loopI, c.result);
        // The last wait, if there was one, must be for a key, since a pause would mean that a
        // message was shown.
        EXPECT_TRUE(platform.waits.empty() || !platform.waits.back());
    }
}

TEST_F(CommandTurnTest, MapListsVisitedRoomsWithTheCurrentOneInRed) {
    platform.type("p");
    platform.type(" ");
    commandTurn(game);
    // No room is marked visited yet, so the list is empty even though the player is standing in
    // one.
    const Grid& empty = platform.shown[1];
    EXPECT_EQ(shownText(empty, 1, 1, 20), std::string(20, ' '));

    game.state.room = 5;
    game.map.visited[3] = 1;
    game.map.visited[5] = 1;
    // Joins work in both directions and are listed in ascending order, not in the order they were
    // made. Room 3 therefore shows 5, 7 and 12, while 7 and 12 get no row of their own because
    // they are not visited.
    join(3, 7);
    join(3, 12);
    join(5, 3);
    game.map.secretDoorTo[3] = 9;  // secret doors are not listed
    // Empties the record so that index 1 is the map of this second turn.
    platform.shown.clear();
    platform.type("P ");
    commandTurn(game);
    const Grid& map = platform.shown[1];
    EXPECT_EQ(shownText(map, 1, 1, 17), " 3  --  5  7  12 ");
    EXPECT_EQ(shownText(map, 2, 1, 10), " 5  --  3 ");
    EXPECT_EQ(map.at(1, 2).foreground, 14);
    EXPECT_EQ(map.at(2, 2).foreground, 12);
    EXPECT_EQ(shownText(map, 22, 29, 55), "<Press any key to Continue>");
    // The loop over the twenty rooms leaves its counter one past the last.
    EXPECT_EQ(game.state.loopI, 21);
    EXPECT_EQ(text(1, 1, 3), "╔═╤");  // the play screen is back
    EXPECT_EQ(text(13, 21, 24), " 3  ");
}

TEST_F(CommandTurnTest, MoveInputAsksUntilAWholeRoomFromOneToTwenty) {
    game.map.roomFeature[1][SecretDoor] = 1;
    game.map.secretDoorTo[1] = 20;
    platform.type("m0\r21\r2.5\r-0\r20\r");
    commandTurn(game);
    EXPECT_EQ(game.state.targetRoom, 20);
    EXPECT_EQ(game.state.room, 20);
    EXPECT_EQ(text(21, 14, 25), "  " + std::string(9, ' ') + " ");
    // The entries were typed over each other without blanking.
    bool sawOverwrite = false;
    for (const Grid& g : platform.shown)
        if (shownText(g, 21, 16, 20) == "? 2.5") sawOverwrite = true;
    EXPECT_TRUE(sawOverwrite);
}

TEST_F(CommandTurnTest, EntriesAPlayerCanGetWrongAreAskedAgain) {
    join(1, 5);
    const char* entries[] = {"abc", "1e40", "-0", "2.5", "", "0.4", "20.5", "1,5"};
    for (const char* entry : entries) {
        // The join is made once, before the loop, and the test relies on startPlay leaving it in
        // place.
        startPlay();
        game.state.room = 1;
        platform.type(std::string("m") + entry + "\r5\r");
        platform.tape({0.9f, 0.9f, 0.9f});
        commandTurn(game);
        EXPECT_EQ(game.state.room, 5) << entry;
        EXPECT_EQ(game.state.targetRoom, 5) << entry;
        EXPECT_TRUE(platform.keys.empty()) << entry;
        game.state.room = 1;
    }
    // A line longer than the screen: what passes column 80 is not taken, and
    // the 63 sevens left are too large a number.
    startPlay();
    // The question mark and a blank take columns 16 and 17, so the entry runs from column 18 to
    // 80, which is 63 characters. A number of 63 digits is beyond the range of a float.
    platform.type("m" + std::string(90, '7') + "\r5\r");
    platform.tape({0.9f, 0.9f, 0.9f});
    commandTurn(game);
    EXPECT_EQ(game.state.room, 5);
    EXPECT_EQ(text(22, 1, 15), "Redo from start");
}

TEST_F(CommandTurnTest, MoveInputRefusesTextWithRedoFromStart) {
    join(1, 2);
    platform.type("mab\r2\r");
    platform.tape({0.9f, 0.9f, 0.9f});
    commandTurn(game);
    EXPECT_EQ(game.state.room, 2);
    EXPECT_EQ(text(22, 1, 15), "Redo from start");  // over the frame until it is drawn again
}

TEST_F(CommandTurnTest, QuitInRoomOneEndsWithTheFinalScore) {
    platform.type("qn");
    EXPECT_EQ(exitStatusOf([&] { commandTurn(game); }), 0);
    EXPECT_EQ(line(2), "Congratulations!!  You made it out alive.");
    EXPECT_TRUE(platform.printed.empty());
}

TEST_F(CommandTurnTest, SlideBuildsTheNextLevelInTheSameRoom) {
    game.state.room = 4;
    game.map.roomFeature[4][GrulkSlide] = 1;
    // These draws are used up in building the new level, and being all high they leave room 4
    // without a slide.
    for (int i = 0; i < 304; ++i) platform.draws.push_back(0.99f);
    platform.tape({0.5f});
    platform.type("s");
    commandTurn(game);
    EXPECT_EQ(game.state.level, 2);
    EXPECT_EQ(game.state.room, 4);
    EXPECT_EQ(game.map.visited[4], 1);
    EXPECT_EQ(game.map.roomFeature[4][GrulkSlide], 0);
    // The first wait was for the command key, so this is the second one.
    const Grid& building = platform.shown[1];  // shown while the level is built
    EXPECT_EQ(shownText(building, 18, 31, 50), "One moment please...");
    EXPECT_EQ(shownText(building, 19, 31, 51), "Setting up new level.");
    EXPECT_EQ(text(18, 31, 51), std::string(21, ' '));
    EXPECT_EQ(text(2, 14, 16), " 1 ");  // the panel shows the new level at the next turn
}

TEST_F(CommandTurnTest, SlideFromLevelTwentyEndsTheGameOnLevelTwentyOne) {
    game.state.level = 20;
    game.map.roomFeature[1][GrulkSlide] = 1;
    for (int i = 0; i < 304; ++i) platform.draws.push_back(0.99f);
    platform.tape({0.5f});
    // Only one key is queued after the slide: the game must end on reaching level 21 without
    // asking for another command.
    platform.type("sn");
    EXPECT_EQ(exitStatusOf([&] { playTurns(game); }), 0);
    EXPECT_EQ(game.state.level, 21);
    EXPECT_EQ(text(10, 1, 35), "You finished on level -->       21 ");
}

TEST_F(CommandTurnTest, HelpRedrawsThePlayScreen) {
    join(1, 6);
    platform.type("hx");
    commandTurn(game);
    EXPECT_EQ(text(1, 1, 3), "╔═╤");
    EXPECT_EQ(text(7, 60, 64), " 100 ");
    EXPECT_EQ(text(13, 21, 24), " 6  ");
    // The key that closes the help is not kept as an answer.
    EXPECT_EQ(game.state.answerKey, "");
}

}  // namespace
