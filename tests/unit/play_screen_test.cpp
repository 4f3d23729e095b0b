/*
 * Checks the play screen as rows and columns of the console grid, both counted from 1. The drawing
 * tests call startPlay, change the game's state or map, run the function under test and read the
 * cells back. What was drawn earlier stays on the grid, so successive updates within a test build
 * on each other, and several expectations are about such leftovers. The pause and key tests work
 * with the scripted platform's clock and key queue.
 */
#include <fstream>
#include <map>
#include <sstream>

#include "support/GameFixture.h"

using namespace grulk;

namespace {

using PlayScreenTest = GameTest;

// A file that cannot be opened gives an empty vector, so callers have to check the size before
// indexing rows.
std::vector<std::string> snapshot(const std::string& name) {
    std::ifstream file(std::string(GRULK_FIXTURES) + "/" + name);
    std::vector<std::string> rows;
    for (std::string r; std::getline(file, r);) rows.push_back(r);
    return rows;
}

TEST_F(PlayScreenTest, FrameMatchesItsSnapshotAndLeavesColumnEightyBlank) {
    startPlay();
    const auto expected = snapshot("frame.txt");
    // Has to stop the test on failure, since the loop below indexes expected up to 22.
    ASSERT_EQ(expected.size(), 23u);
    for (int r = 1; r <= 23; ++r) EXPECT_EQ(text(r, 1, 79), expected[r - 1]) << "row " << r;
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(cell(r, 80).code, ' ');
    EXPECT_EQ(line(24), "");
    EXPECT_EQ(console.grid().cursorRow, 24);
    EXPECT_EQ(console.grid().cursorColumn, 1);
}

TEST_F(PlayScreenTest, FrameIsStoredAsCodePage437) {
    // A character here is several bytes in UTF-8 but one byte on the grid: "│" is three bytes and
    // becomes 179.
    const std::map<std::string, int> codes = {
        {"│", 179}, {"┤", 180}, {"╢", 182}, {"╣", 185}, {"║", 186}, {"╗", 187}, {"╝", 188}, {"┐", 191}, {"└", 192},
        {"┴", 193}, {"┬", 194}, {"├", 195}, {"─", 196}, {"┼", 197}, {"╞", 198}, {"╚", 200}, {"╔", 201}, {"╩", 202},
        {"╦", 203}, {"╠", 204}, {"═", 205}, {"╬", 206}, {"╧", 207}, {"╤", 209}, {"┘", 217}, {"┌", 218}};
    // Counts frame characters by byte value. The cast to unsigned char matters where plain char is
    // signed, as 179 would otherwise be counted under -77.
    std::map<int, int> seen;
    for (int r = 1; r <= 23; ++r)
        for (const char c : frameRow(r)) ++seen[static_cast<unsigned char>(c)];
    for (const auto& [character, code] : codes) {
        EXPECT_EQ(utf8ToCp437(character), std::string(1, static_cast<char>(code))) << character;
        // Indexing adds a count of 0 for a code the frame lacks. Such codes lie between 179 and
        // 218, so the range check below still accepts them and the failure is reported here.
        EXPECT_GT(seen[code], 0) << character;
    }
    // Catches text that reached the grid unconverted: the first UTF-8 byte of "│" is 226, outside
    // both ranges.
    for (const auto& [code, count] : seen)
        EXPECT_TRUE(code < 128 || (code >= 179 && code <= 218)) << "unexpected code " << code;
}

TEST_F(PlayScreenTest, StatusPanelOfAnEmptyRoom) {
    startPlay();
    updateStatus(game);
    EXPECT_EQ(text(2, 13, 17), "  1 │");
    EXPECT_EQ(text(2, 27, 32), "│ 1  │");
    EXPECT_EQ(text(2, 49, 58), "│  0     │");
    EXPECT_EQ(text(2, 67, 77), "│  0      │");
    EXPECT_EQ(text(5, 18, 33), "Not Present!    ");
    EXPECT_EQ(text(7, 58, 66), "   100   ");
    EXPECT_EQ(text(9, 58, 66), "   100   ");
    EXPECT_EQ(text(18, 9, 21), std::string(13, ' '));
    EXPECT_EQ(text(22, 75, 78), "No! ");
    EXPECT_EQ(text(20, 75, 78), "No! ");
    EXPECT_EQ(text(16, 75, 78), "    ");
    EXPECT_EQ(text(13, 70, 73), "    ");
}

TEST_F(PlayScreenTest, StatusPanelMarksWhatTheRoomHolds) {
    startPlay();
    game.state.room = 4;
    for (int k = 1; k <= 6; ++k) game.map.roomFeature[4][k] = 1;
    game.map.monsterSpeed[4] = 57;
    game.map.monsterStrength[4] = 123;
    game.map.secretDoorTo[4] = 9;
    updateStatus(game);
    EXPECT_EQ(text(5, 18, 33), "Present In Room!");
    EXPECT_EQ(cell(5, 18).foreground, 12);
    EXPECT_TRUE(cell(5, 18).blink);
    // Colour 12 must end with the text, so the next column is back to 14.
    EXPECT_EQ(cell(5, 34).foreground, 14);
    EXPECT_EQ(text(7, 22, 27), " 57   ");
    EXPECT_EQ(text(9, 22, 29), " 123    ");
    EXPECT_EQ(text(18, 9, 21), "Gold in Room!");
    for (const int r : {16, 20, 22}) {
        EXPECT_EQ(text(r, 75, 78), "Yes!") << r;
        EXPECT_TRUE(cell(r, 75).blink);
    }
    EXPECT_EQ(text(13, 70, 72), " 9 ");
    EXPECT_EQ(cell(13, 71).foreground, 12);
    EXPECT_FALSE(cell(13, 71).blink);
    EXPECT_EQ(cell(13, 74).foreground, 14);

    // The monster's values go with its flag; the secret door's number stays
    // until blanked, but only when the flag is clear.
    game.map.roomFeature[4][Monster] = 0;
    game.map.roomFeature[4][SecretDoor] = 0;
    updateStatus(game);
    EXPECT_EQ(text(7, 22, 29), std::string(8, ' '));
    EXPECT_EQ(text(9, 22, 29), std::string(8, ' '));
    EXPECT_EQ(text(13, 70, 73), "    ");
}

TEST_F(PlayScreenTest, OnlyTheBlankedColumnsAreCleared) {
    startPlay();
    game.state.experience = 12345;
    updateStatus(game);
    EXPECT_EQ(text(2, 51, 57), " 12345 ");
    game.state.experience = 0;  // as after a trade
    updateStatus(game);
    // The 5 of 12345 stood in column 56, past the blanked columns, so it survives beside the new
    // 0.
    EXPECT_EQ(text(2, 51, 57), " 0   5 ");

    game.state.level = 10;  // its trailing blank lands on the bar
    updateStatus(game);
    EXPECT_EQ(text(2, 13, 17), "  10 ");
    drawFrame(game);
    EXPECT_EQ(text(2, 17, 17), "│");

    // With a sign column and a trailing blank, seven digits take nine columns. The experience
    // starts at 51, so its last digit covers the bar in column 58; the gold starts at 69, so its
    // blank covers the bar in column 77.
    game.state.experience = 1234567;
    game.state.gold = 1234567;
    updateStatus(game);
    EXPECT_EQ(text(2, 51, 58), " 1234567");
    EXPECT_EQ(text(2, 69, 77), " 1234567 ");
}

TEST_F(PlayScreenTest, TheGoldIsBlankedThroughColumnSeventyTwo) {
    startPlay();
    game.state.gold = 1234;
    updateStatus(game);
    EXPECT_EQ(text(2, 69, 74), " 1234 ");
    game.state.gold = 5;
    updateStatus(game);
    // The 4 of 1234 stood in column 73, one past the blanking, while the new 5 goes to column 70.
    EXPECT_EQ(text(2, 68, 74), "  5  4 ");
}

TEST_F(PlayScreenTest, AdjacentRoomsListRunsOverTheField) {
    startPlay();
    game.state.room = 5;
    for (const int j : {3, 7, 12}) join(5, j);
    showAdjacentRooms(game);
    EXPECT_EQ(text(13, 21, 32), " 3  7  12   ");
    // The loop counter lives in the game state, so its final value, one past room 20, can be seen
    // outside the function.
    EXPECT_EQ(game.state.loopJ, 21);

    // Rooms 1 to 9 take three columns each and fill 21 to 47. Rooms 10 to 17 take four each and
    // end at column 79, which leaves a single column in the row.
    for (int j = 1; j <= 20; ++j) game.map.adjacent[5][j] = 1;
    showAdjacentRooms(game);
    EXPECT_EQ(text(13, 21, 47), " 1  2  3  4  5  6  7  8  9 ");
    EXPECT_EQ(text(13, 72, 80), " 16  17  ");  // " 18 " does not fit in column 80: row 14
    EXPECT_EQ(text(14, 1, 12), " 18  19  20 ");

    for (int j = 1; j <= 20; ++j) game.map.adjacent[5][j] = 0;
    showAdjacentRooms(game);
    EXPECT_EQ(text(13, 21, 62), std::string(42, ' '));
}

TEST_F(PlayScreenTest, ClearMessagesBlanksTheAreaOnly) {
    startPlay();
    // Fills one row and one column beyond the area on each side. The area itself is rows 17 to 22,
    // columns 29 to 55.
    for (int r = 16; r <= 23; ++r) {
        console.setCursor(r, 28);
        console.printText(std::string(29, 'x'), false);
    }
    clearMessages(game);
    EXPECT_EQ(text(16, 28, 56), std::string(29, 'x'));
    for (int r = 17; r <= 22; ++r) EXPECT_EQ(text(r, 28, 56), "x" + std::string(27, ' ') + "x") << r;
    EXPECT_EQ(text(23, 28, 56), std::string(29, 'x'));
    EXPECT_EQ(game.state.loopI, 23);
}

TEST_F(PlayScreenTest, PauseRunsItsTimeOrEndsOnAKey) {
    platform.clock = 1000.5;
    pauseSeconds(game, 3);
    EXPECT_FLOAT_EQ(game.state.pauseDeadline, 1003.5f);
    EXPECT_DOUBLE_EQ(platform.elapsed, 3);

    platform.type("ab");  // typed ahead: ends the next pause at once and is used up
    pauseSeconds(game, 10);
    EXPECT_DOUBLE_EQ(platform.elapsed, 3);
    EXPECT_EQ(platform.keys.front(), "b");

    // The waits are counted as well, because a wait of zero seconds would not show in elapsed.
    const std::size_t waits = platform.waits.size();
    pauseSeconds(game, 0);  // reads no key
    pauseSeconds(game, -2);
    EXPECT_EQ(platform.keys.front(), "b");
    EXPECT_EQ(platform.waits.size(), waits);
}

TEST_F(PlayScreenTest, PauseEndsOnTimeAcrossMidnight) {
    platform.clock = 86399;
    pauseSeconds(game, 5);
    // The clock starts again at 0 after 86400 seconds, but the deadline is kept as 86399 + 5 =
    // 86404, a time the clock does not show. The pause has to allow for the wrap and end at 4.
    EXPECT_FLOAT_EQ(game.state.pauseDeadline, 86404);
    EXPECT_DOUBLE_EQ(platform.elapsed, 5);
    EXPECT_DOUBLE_EQ(platform.clock, 4);
}

TEST_F(PlayScreenTest, PressAnyKeyShowsAndRemovesItsPrompt) {
    startPlay();
    // The length is given because the string starts with a NUL; without it the key would be empty.
    platform.keys.push_back(std::string("\0H", 2));  // a key without a character counts too
    pressAnyKey(game);
    EXPECT_EQ(text(22, 29, 55), std::string(27, ' '));
    EXPECT_EQ(console.grid().cursorRow, 23);

    platform.keys.clear();
    // Without a key the scripted platform throws during the wait, which leaves the prompt on the
    // screen to be checked.
    EXPECT_THROW(pressAnyKey(game), ScriptEnded);
    EXPECT_EQ(text(22, 29, 55), "<Press any key to Continue>");
}

}  // namespace
