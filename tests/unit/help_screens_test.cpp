/*
 * Runs the instruction and help screens against a scripted platform: keys are queued first, the
 * screen function then consumes them, and the grids it showed are read back from platform.shown.
 * Because the calls return only after using up their keys, each test must queue enough input to
 * get through the pauses and out of the menu.
 */
#include "support/GameFixture.h"
#include "views/HelpScreens.h"

using namespace grulk;

namespace {

using HelpTest = GameTest;

TEST_F(HelpTest, InstructionScreen) {
    platform.type("k");
    showInstructions(game);
    // The last grid shown is the finished instruction page, prompt included.
    const Grid& shown = platform.shown.back();
    EXPECT_EQ(shownText(shown, 1, 1, 46), "                          Grulk's Instructions");
    EXPECT_EQ(shownText(shown, 12, 1, 66), "  T* --> To trade in Experience for additional Strength and Speed.");
    EXPECT_EQ(shownText(shown, 19, 1, 52), "This is all you will know to start. Enjoy yourself. ");
    EXPECT_EQ(shownText(shown, 20, 1, 33), "Good luck, you'll surely need it.");
    EXPECT_EQ(shownText(shown, 22, 29, 55), "<Press any key to Continue>");
}

TEST_F(HelpTest, XFirstLeavesWithAClearedScreen) {
    // A leftover answer is planted so that the empty value checked below must come from showHelp.
    game.state.answerKey = "Y";
    platform.type("x");
    showHelp(game);
    EXPECT_EQ(game.state.answerKey, "");
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(line(r), "");
    // The screen is blank by the end, so the menu text is read from the first grid shown.
    const Grid& menu = platform.shown.front();
    EXPECT_EQ(shownText(menu, 1, 1, 31), "Select command for explanation:");
    EXPECT_EQ(shownText(menu, 13, 1, 20), "  X  --> EXITS help.");
    EXPECT_EQ(shownText(menu, 5, 1, 34), "  R  --> To retrieve the Treasure.");
}

TEST_F(HelpTest, EveryPageStartsOnRowFourAndReturnsToTheMenu) {
    const std::pair<const char*, const char*> pages[] = {
        {"r", "To retrieve the gold.  How much simpler can I make it?"},
        {"M", "After pressing M you must enter a valid room number"},
        {"s", "Choosing S in a room where the GrulkSlide indicator shows a"},
        {"F", "Fighting monsters is a good way to get killed.  It is also"},
        {"p", "This option will list all the room that you have been to"},
        {"W", "Your magic wand will kill all the monsters eliminate all"},
        {"t", "You may only use this command in room one on the current level."},
        {"Q", "You may only use this command in room one on the current level."},
        {"h", "How the HELL do you think you got HERE, stupid!  Surely not on your IQ."},
        {"v", "Will allow you to save the current game in its current state,  we know"},
    };
    for (const auto& [key, first] : pages) {
        // Dropping the grids of the previous key keeps index 1 pointing at the current page.
        platform.shown.clear();
        platform.type(key);
        // The space ends the page's pause and the x then leaves the menu.
        platform.type(" x");
        showHelp(game);
        ASSERT_EQ(platform.shown.size(), 3u);  // menu, page, menu
        const Grid& page = platform.shown[1];
        // Three full rows of blanks prove that no menu text is left above the page.
        for (int r = 1; r <= 3; ++r) EXPECT_EQ(shownText(page, r, 1, 80), std::string(80, ' '));
        EXPECT_EQ(shownText(page, 4, 1, static_cast<int>(std::string(first).size())), first) << key;
        EXPECT_EQ(shownText(page, 22, 29, 55), "<Press any key to Continue>");
    }
    // The loop's last pass was for v, so index 1 still holds that page, and its second line is
    // checked here.
    EXPECT_EQ(shownText(platform.shown[1], 5, 1, 67),
              "that all us real people do have homes and jobs to go to, unlike the");
}

TEST_F(HelpTest, UnlistedKeysAreRefusedForTenSecondsOrAKey) {
    platform.type("l");
    platform.idle();
    // The length is given because a plain C string would end at the leading zero byte and lose the
    // H.
    platform.keys.push_back(std::string("\0H", 2));
    platform.type("q");  // ends the refusal's pause and is used up
    platform.type("x");
    showHelp(game);
    const Grid& refusal = platform.shown[1];
    EXPECT_EQ(shownText(refusal, 21, 1, 38), "Try choosing a LISTED SELECTION, BOZO!");
    EXPECT_EQ(shownText(refusal, 1, 1, 31), "Select command for explanation:");
    // The first wait belongs to the menu and the second, at index 1, to the refusal.
    EXPECT_EQ(*platform.waits[1], 10);
    // Only ten seconds pass in total, since q cuts the second refusal short before any time is
    // counted.
    EXPECT_DOUBLE_EQ(platform.elapsed, 10);  // the first refusal ran its time
    EXPECT_EQ(platform.shown.size(), 5u);    // menu, refusal, menu, refusal (ended by q), menu
}

}  // namespace
