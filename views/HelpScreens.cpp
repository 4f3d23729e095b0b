/*
 * Shows the instruction screen and runs the help menu, both from fixed tables of text rows. Every
 * page is printed row by row and then passed on in words before the program waits for a key, since
 * the wait would otherwise hold the words back. The help loop keeps its choice in the game state,
 * looks it up in the page table and returns to the menu until X is chosen.
 */
#include "views/HelpScreens.h"

#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>

#include "console/NumberFormat.h"
#include "core/Game.h"
#include "views/PlayScreen.h"
#include "views/Positions.h"
#include "views/Summary.h"

namespace grulk {

namespace {

using Rows = std::initializer_list<std::string_view>;

// Command lines shared by the instruction screen and the help menu.
constexpr std::string_view moveLine = "  M  --> To move from room to room.";
constexpr std::string_view slideLine = "  S  --> To use a GrulkSlide to descend a level.";
constexpr std::string_view fightLine = "  F  --> To fight the monsters.";
constexpr std::string_view mapLine = "  P  --> To see your map.";
constexpr std::string_view wandLine = "  W  --> To use your Magic Wand.";
constexpr std::string_view helpLine = "  H  --> Detailed HELP with these commands.";
// Opens the pages of both T and Q, the two commands marked with a star in the instructions.
constexpr std::string_view roomOneOnly = "You may only use this command in room one on the current level.";

// A Rows object doesn't own its strings; it refers to an array that lives as long as the object
// first initialised from it. These tables are kept at namespace scope, so copies passed to
// functions stay valid.
const Rows instructions = {
    "                          Grulk's Instructions",
    "",
    "Your mission is to enter the Lair and Kill the Grulk.  You will",
    "have only your wits,  your weapon and a Magic Wand to help you.",
    "",
    moveLine,
    slideLine,
    "  R  --> Retrieve the Treasure.",
    fightLine,
    mapLine,
    wandLine,
    "  T* --> To trade in Experience for additional Strength and Speed.",
    "  Q* --> To end the game.",
    "  V  --> To save the current game.",
    "  L  --> To load a saved game.",
    helpLine,
    "",
    " * - Works only in room one on each level.",
    "This is all you will know to start. Enjoy yourself. ",
    "Good luck, you'll surely need it.",
};

const Rows helpMenu = {
    "Select command for explanation:",
    "",
    moveLine,
    slideLine,
    "  R  --> To retrieve the Treasure.",
    fightLine,
    mapLine,
    wandLine,
    "  T  --> To trade in Experience for additional Strength and Speed.",
    "  Q  --> To end the game.",
    helpLine,
    "",
    "  X  --> EXITS help.",
};

// Ties a menu key to its text. The key must be a capital letter, because showHelp turns the
// pressed key into upper case before the lookup.
struct HelpPage {
    char key;
    Rows rows;  // from row 4; the three rows above stay empty
};

// The order matters only for the spoken page number, which pageSummary takes from an entry's
// position. Moving an entry renumbers the pages but doesn't change which key opens it.
const HelpPage helpPages[] = {
    {'R', {"To retrieve the gold.  How much simpler can I make it?"}},
    {'M',
     {"After pressing M you must enter a valid room number", "from the Adjacent room display or the number of the",
      "room in the Secret Door Display.", "", "Moving to a Non-Adjacent room will allow you to retrieve",
      "any gold in the room but it will also subject you to",
      "the Hazards.  Using a secret door will allow you to avoid",
      "Monsters and Hazards, but you will not retrieve any gold."}},
    {'S',
     {"Choosing S in a room where the GrulkSlide indicator shows a",
      "slide will cause you to descend to the next level.", "",
      "You will be in the same room number on the new level, but ",
      "the floorplan will be different, and of course you will", "not have a map.", "",
      "It is possible to drop into a room with no exits.  In this ",
      "case the only thing you can do is use your wand to create ", "a new GrulkSlide, and drop down again.", "",
      "It is NOT possible to ascend levels.  Once you drop you",
      "stay dropped.  The object is to kill the grulk on level 20.",
      "If you must wimp out before dying or accomplishing this", "goal, you may quit (Q) from room one on any level."}},
    {'F',
     {"Fighting monsters is a good way to get killed.  It is also",
      "best way to get experience.  You will need lots of experience",
      "to comlete the adventure.  The monsters get stronger as you ", "descend through the maze.", "",
      "You may run from the monsters (if you're a wimp) but realize",
      "that they may hit you as you run.  To run away simply move (M)", "out of the room instead of fighting (F)."}},
    {'P',
     {"This option will list all the room that you have been to",
      "on the current level.  Use it to find your way around just", "like any other map silly."}},
    {'W',
     {"Your magic wand will kill all the monsters eliminate all",
      "GrulkGass, and GrulkMagic present.  It will also seal all ",
      "secret doors and create a slide to the next level.  It also", "destroys all gold.  You win some you lose some.",
      "", "You do not get any experience for monsters killed with the wand.", "",
      "There is a chance that the wand will backfire each time it is used,",
      "this chance is not cumulative but when it does occur you will lose",
      "half of your SPEED and half of your STRENGTH.  Magic is not", "something to be trifled with."}},
    {'T',
     {roomOneOnly, "The game will automatically add your current speed, your ",
      "current strength, and your experience points and assign half of ",
      "this total as your new speed and the other half as your new strength.", "",
      "If you can't make it back to room one before running out of speed or",
      "strength, well...  TOO BAD, lifes tough all over.  You'll die.",
      "Because of this it's a good idea to trade experience as often as", "is possible."}},
    {'Q',
     {roomOneOnly, "It will allow you to wimp out without killing the Grulk.  If ",
      "you plan on being a wimp often you can keep track of your",
      "aggregate scores and compare them with your wimp friends who can't", "get all the way through either."}},
    {'H', {"How the HELL do you think you got HERE, stupid!  Surely not on your IQ."}},
    {'V',
     {"Will allow you to save the current game in its current state,  we know",
      "that all us real people do have homes and jobs to go to, unlike the",
      "wimps that choose to QUIT (Q), rather than save (V).", ""}},
};

// Rows is passed by value, which copies only a reference to the strings. A list written directly
// in the call, such as the three empty rows in showHelp, lasts until the call is over, so it must
// not be kept.
void showScreen(Console& console, Rows rows) {
    console.clearScreen();
    for (const std::string_view row : rows) console.printText(row, true);
}

// Returns a pointer into helpPages, or null when no page has this key. Callers rely on both: null
// sends showHelp to its other branches, and pageSummary works out the page number from the
// address.
const HelpPage* pageFor(const std::string& key) {
    // Refuses an empty key, which has no first character to compare, and a key of several
    // characters, which could otherwise match by its first one alone.
    if (key.size() != 1) return nullptr;
    for (const HelpPage& page : helpPages)
        if (page.key == key[0]) return &page;
    return nullptr;
}

// "Help page 2 of 10, on M: ...", the pages counted in the order of their table.
std::string pageSummary(const HelpPage& page) {
    // bareNumber takes a float, and counts this small are held exactly in one.
    const auto number = [](std::size_t n) { return bareNumber(static_cast<float>(n)); };
    // Subtracting the start of the table gives the index, so page must refer to an element of
    // helpPages and not to a copy. For S, the third entry, the index is 2 and the number 3.
    return "Help page " + number(static_cast<std::size_t>(&page - helpPages) + 1) + " of " +
           number(std::size(helpPages)) + ", on " + page.key + ": " + pageWords(page.rows) +
           " Press any key to continue.";
}

}  // namespace

void showInstructions(Game& game) {
    showScreen(game.console, instructions);
    sayInWords(game.console, pageWords(instructions) + " Press any key to continue.");
    pressAnyKey(game);
}

// Alternates between the menu and one page or refusal per key. The choice lives in the game state,
// so it is cleared before the loop, where a leftover X would end help at once, and again at the
// end, so that the X isn't left there as an answer.
void showHelp(Game& game) {
    Console& c = game.console;
    GameState& s = game.state;
    s.answerKey.clear();
    while (s.answerKey != "X") {
        showScreen(c, helpMenu);
        sayInWords(c, "Help. " + pageWords(helpMenu));
        // Upper case makes x and X the same choice; the wait has no time limit.
        s.answerKey = upperCase(c.waitKey());
        // The lookup comes before the test for X, which works because no page has X as its key.
        if (const HelpPage* page = pageFor(s.answerKey)) {
            // Clears the screen and prints three empty rows, so that the page's text starts in row
            // 4.
            showScreen(c, {"", "", ""});
            for (const std::string_view row : page->rows) c.printText(row, true);
            sayInWords(c, pageSummary(*page));
            // The key that leaves a page is dropped and not stored in answerKey. Pressing X here
            // therefore leads back to the menu; it has to be pressed again there to leave help.
            pressAnyKey(game);
        } else if (s.answerKey == "X") {
            // Leaves an empty screen; the frame of play isn't drawn again here.
            c.clearScreen();
        } else {
            c.printAt(helpRefusal, "Try choosing a LISTED SELECTION, BOZO!");
            sayInWords(c, "Try choosing a LISTED SELECTION, BOZO!");
            // The refusal stays up for a wait limited to ten seconds. The loop then prints the
            // whole menu again, which also removes the refusal.
            pauseSeconds(game, 10);
        }
    }
    s.answerKey.clear();
}

}  // namespace grulk
