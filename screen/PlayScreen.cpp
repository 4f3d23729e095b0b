/*
 * Draws the play screen as a fixed frame with changing values written into its blank cells, and
 * holds the waits for a key that go with it. The frame has to be drawn first, because the other
 * routines overwrite only their own cells and never restore a border. Rows and columns count from
 * 1 and are written out in the code, so moving anything in the frame means changing the matching
 * coordinates. The values come from the game state and from the map entry of the current room.
 */
#include "screen/PlayScreen.h"

#include <array>
#include <string>

#include "core/Game.h"
#include "screen/Cp437.h"

namespace {

// The frame as it looks; stored and printed as CP437 codes.
constexpr std::array<const char*, 23> frameLooks = {
    "╔═╤════════╤════╤═╤═══════╤════╤══╤═════════════╤════════╤═╤══════╤═════════╤═╗",
    "║ │ Level: │    │ │ Room: │    │  │ Experience: │        │ │Gold: │         │ ║",
    "║ └────────┴────┘ └───────┴────┘  └─────────────┴────────┘ └──────┴─────────┘ ║",
    "║    ╔════════════════════════════╗         ╔════════════════════════╗        ║",
    "║    ║ Monsters:                  ║         ║ Your Statistics:       ║        ║",
    "║    ╠═══════════╦════════════════╣         ╠═══════════╦════════════╣        ║",
    "║    ║  Speed:   ║                ║         ║  Speed:   ║            ║        ║",
    "║    ╠═══════════╬════════════════╣         ╠═══════════╬════════════╣        ║",
    "║    ║ Strength: ║                ║         ║ Strength: ║            ║        ║",
    "║    ╚═══════════╩════════════════╝         ╚═══════════╩════════════╝        ║",
    "║                                                               ┌───────────┐ ║",
    "║ ┌────────────────┬───────────────────────────────────────────┐│Secret Door│ ║",
    "║ │Adjacent Rooms: │                                           ││to:        │ ║",
    "║ └────────────────┴───────────────────────────────────────────┘└───────────┘ ║",
    "║    ┌─────────────────┐   ╔═══════════════════════════╗ ┌──────────────┬─────╢",
    "║    │    Treasure:    │   ║ Messages:                 ║ │ GrulkSlide:  │     ║",
    "║    ├─────────────────┤   ║                           ║ ╞══════════════╧═════╣",
    "║    │                 │   ║                           ║ │      Hazards!!     ║",
    "║    └─────────────────┘   ║                           ║ ├──────────────┬─────╢",
    "║ ┌─────────┬────────────┐ ║                           ║ │ GrulkGass!:  │     ║",
    "║ │Command: │            │ ║                           ║ ├──────────────┼─────╢",
    "║ └─────────┴────────────┘ ║                           ║ │ GrulkMagic!: │     ║",
    "╚══════════════════════════╩═══════════════════════════╩═╧══════════════╧═════╝",
};

void printAt(Console& console, int row, int column, std::string_view text, bool lineEnd = true) {
    console.setCursor(row, column);
    console.printText(text, lineEnd);
}

void numberAt(Console& console, int row, int column, float value) {
    console.setCursor(row, column);
    console.printNumber(value, true);
}

// A marked item: its colour, the item, then back to the colours of play.
template <typename Print>
void marked(Console& console, int colour, Print print) {
    console.setColour(colour, playBackground, playBackground);
    print();
    console.setColour(playColour, playBackground, playBackground);
}

void showYes(Console& console, int row, int column) {
    console.setCursor(row, column);
    marked(console, blinkingMarkColour, [&] { console.printText("Yes!", true); });
}

}  // namespace

// Takes rows 1 to 23 and does not check them; row 1 is index 0. The conversion to CP437 runs once,
// on the first call, and the returned reference stays good for later calls.
const std::string& frameRow(int row) {
    static const std::array<std::string, 23> rows = [] {
        std::array<std::string, 23> converted;
        for (std::size_t i = 0; i < converted.size(); ++i) converted[i] = utf8ToCp437(frameLooks[i]);
        return converted;
    }();
    return rows[static_cast<std::size_t>(row - 1)];
}

void drawFrame(Game& game) {
    game.console.clearScreen();
    // The rows follow one another by their line ends, so this relies on the clear leaving the
    // cursor at the top left.
    for (int row = 1; row <= 23; ++row) game.console.printText(frameRow(row), true);
}

void updateStatus(Game& game) {
    Console& c = game.console;
    const GameState& s = game.state;
    const LevelMap& map = game.map;
    const int room = game.room();

    // The old numbers are blanked before the new ones are written, because a shorter number does
    // not cover a longer one: 5 written over 120 would leave a digit behind.
    printAt(c, 2, 14, "   ");
    printAt(c, 2, 28, "   ");
    printAt(c, 2, 51, "     ");
    printAt(c, 2, 68, "     ");
    printAt(c, 7, 60, "   ");
    printAt(c, 9, 60, "   ");
    numberAt(c, 2, 14, s.level);
    numberAt(c, 2, 28, s.room);
    numberAt(c, 2, 51, s.experience);
    numberAt(c, 2, 69, s.gold);
    numberAt(c, 7, 60, s.speed);
    numberAt(c, 9, 60, s.strength);

    if (map.has(room, Monster)) {
        c.setCursor(5, 18);
        marked(c, blinkingMarkColour, [&] { c.printText("Present In Room!", true); });
        printAt(c, 7, 22, "      ");
        printAt(c, 9, 22, "        ");
        numberAt(c, 7, 22, map.monsterSpeed[room]);
        numberAt(c, 9, 22, map.monsterStrength[room]);
    } else {
        // The four trailing blanks bring this to 16 characters, the length of "Present In Room!",
        // so no tail of that text remains.
        printAt(c, 5, 18, "Not Present!    ");
        printAt(c, 7, 22, "      ");
        printAt(c, 9, 22, "        ");
    }

    printAt(c, 18, 9, map.has(room, Treasure) ? "Gold in Room!" : "             ");

    // "No! " carries a blank to match the four characters of "Yes!", which it may have to cover.
    if (map.has(room, GrulkMagic)) showYes(c, 22, 75);
    else printAt(c, 22, 75, "No! ");
    if (map.has(room, GrulkGass)) showYes(c, 20, 75);
    else printAt(c, 20, 75, "No! ");

    c.setCursor(13, 70);
    if (map.has(room, SecretDoor)) marked(c, markColour, [&] { c.printNumber(map.secretDoorTo[room], true); });
    else c.printText("    ", true);

    if (map.has(room, GrulkSlide)) showYes(c, 16, 75);
    else printAt(c, 16, 75, "    ");
}

// Prints the neighbours in rising order from wherever the cursor stands, without ending the line,
// so the caller must place the cursor first. The counter is part of the game state, and a call
// leaves it at roomCount + 1.
void listAdjacentRooms(Game& game) {
    const int room = game.room();
    for (game.state.loopJ = 1; game.state.loopJ <= roomCount; ++game.state.loopJ) {
        const int j = static_cast<int>(game.state.loopJ);
        if (game.map.adjacent[room][j] == 1) game.console.printNumber(game.state.loopJ, false);
    }
}

void showAdjacentRooms(Game& game) {
    // The 42 blanks cover columns 21 to 62, which keeps clear of the cell's right border at column
    // 64. Printing them moves the cursor, so it is set again before the list.
    printAt(game.console, 13, 21, std::string(42, ' '));
    game.console.setCursor(13, 21);
    listAdjacentRooms(game);
}

// Blanks rows 17 to 22 of the message box, columns 29 to 55, which is exactly the space between
// its borders; the title in row 16 stays. The counter in the game state is left at 23.
void clearMessages(Game& game) {
    for (game.state.loopI = 17; game.state.loopI <= 22; ++game.state.loopI)
        printAt(game.console, static_cast<int>(game.state.loopI), 29, std::string(27, ' '));
}

// The deadline is recorded from the time of day, but the wait is measured on
// a clock that never jumps, so a pause ends on time across midnight too.
void pauseSeconds(Game& game, float seconds) {
    Console& c = game.console;
    // This value is only stored; the loop below never reads it.
    game.state.pauseDeadline = static_cast<float>(c.clockSeconds() + seconds);
    const double end = c.elapsedSeconds() + seconds;
    for (;;) {
        // The rest is worked out anew on each turn, since a wait may come back early without a
        // key: if 1 second of a 1.5 second pause has gone, the next wait gets 0.5. A pause of zero
        // or less returns without waiting.
        const double left = end - c.elapsedSeconds();
        if (left <= 0) return;
        // A key ends the pause early and is dropped, so it does not reach the caller.
        if (c.waitKey(left)) return;
    }
}

// The prompt is 27 characters long and fills the last row of the message box, so a message already
// in row 22 is lost. The same number of blanks removes it after the key, which is not passed on.
void pressAnyKey(Game& game) {
    printAt(game.console, 22, 29, "<Press any key to Continue>");
    game.console.waitKey();
    printAt(game.console, 22, 29, std::string(27, ' '));
}
