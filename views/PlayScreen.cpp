/*
 * Draws the screen of play and keeps its fields up to date: the fixed frame first, then status
 * values, adjacent rooms and messages written into its gaps. Drawing the frame clears the screen,
 * so the values have to be written again after it. Message changes are also reported to the
 * backend as text read back from the console's grid. The pauses and key prompts used by other
 * screens are here too.
 */
#include "views/PlayScreen.h"

#include <array>
#include <string>

#include "console/Cp437.h"
#include "console/NumberFormat.h"
#include "core/Game.h"
#include "views/Positions.h"
#include "views/Summary.h"

namespace grulk {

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

// What the message area says, for a backend that speaks it.
void notifyMessages(Game& game) {
    // Reads the area back from the grid, so the event carries everything visible there and not
    // just the latest line. Blank rows are skipped and the others joined by newlines; a cleared
    // area gives an empty text, which is still sent.
    std::string text;
    for (int row = messageTop; row <= messageBottom; ++row) {
        std::string line;
        for (int column = messageLeft; column < messageLeft + messageWidth; ++column)
            line += static_cast<char>(game.console.grid().at(row, column).code);
        const auto end = line.find_last_not_of(' ');
        // A row of blanks has no last character to cut at, so it must be left out before the
        // trimming below.
        if (end == std::string::npos) continue;
        const auto start = line.find_first_not_of(' ');
        if (!text.empty()) text += '\n';
        // Trimmed while each cell is still one byte, then converted. With text in positions 2 to 5
        // of the row, this takes 5 - 2 + 1 = 4 characters from position 2.
        text += cp437ToUtf8(line.substr(start, end - start + 1));
    }
    game.console.notify({Event::Kind::message, text});
}

// The number ends with a line break, which moves the cursor on, so each field has to set its own
// position.
void numberAt(Console& console, Position at, float value) {
    console.setCursor(at.row, at.column);
    console.printNumber(value, true);
}

// A marked item: its colour, the item, then back to the colours of play.
template <typename Print>
void marked(Console& console, int colour, Print print) {
    // print runs between the two colour changes and must write only the marked item; whatever
    // follows is back in the colours of play.
    console.setColour(colour, playBackground, playBackground);
    print();
    console.setColour(playColour, playBackground, playBackground);
}

// Takes four columns, the same as "No! " and the four blanks that updateStatus writes in its
// place, so either fully covers the other.
void showYes(Console& console, Position at) {
    console.setCursor(at.row, at.column);
    marked(console, blinkingMarkColour, [&] { console.printText("Yes!", true); });
}

}  // namespace

// Rows count from 1 to 23, as on the screen, and aren't checked: 0 would wrap round to a huge
// index. The reference stays valid for the rest of the program, because the table is static.
const std::string& frameRow(int row) {
    // Converted once, on the first call. In UTF-8 a frame character takes several bytes, in CP437
    // exactly one per screen cell.
    static const std::array<std::string, 23> rows = [] {
        std::array<std::string, 23> converted;
        for (std::size_t i = 0; i < converted.size(); ++i) converted[i] = utf8ToCp437(frameLooks[i]);
        return converted;
    }();
    return rows[static_cast<std::size_t>(row - 1)];
}

void drawFrame(Game& game) {
    game.console.clearScreen();
    for (int row = 1; row <= 23; ++row) game.console.printText(frameRow(row), true);
}

// Restores the frame and the adjacent rooms only. The status fields stay empty until updateStatus
// is called.
void backToPlay(Game& game) {
    drawFrame(game);
    showAdjacentRooms(game);
}

// Rewrites every status field from the state and the map of the current room, without changing
// either. It expects the frame to be on the screen already.
void updateStatus(Game& game) {
    Console& c = game.console;
    const GameState& s = game.state;
    const LevelMap& map = game.map;
    const int room = game.room();

    // Fields are blanked before the new numbers go in, since a shorter number would leave digits
    // of the old one standing, as when 100 drops to 99.
    c.printAt(levelField, "   ");
    c.printAt(roomField, "   ");
    c.printAt(experienceField, "     ");
    c.printAt(goldBlank, "     ");
    c.printAt(speedField, "   ");
    c.printAt(strengthField, "   ");
    numberAt(c, levelField, s.level);
    numberAt(c, roomField, s.room);
    numberAt(c, experienceField, s.experience);
    numberAt(c, goldField, s.gold);
    numberAt(c, speedField, s.speed);
    numberAt(c, strengthField, s.strength);

    // Both presence texts are 16 columns wide, so each covers the other. Without a monster its
    // speed and strength are blanked, though the map may still hold numbers for them.
    if (map.has(room, Monster)) {
        c.setCursor(monsterPresence.row, monsterPresence.column);
        marked(c, blinkingMarkColour, [&] { c.printText("Present In Room!", true); });
        c.printAt(monsterSpeedField, "      ");
        c.printAt(monsterStrengthField, "        ");
        numberAt(c, monsterSpeedField, map.monsterSpeed[room]);
        numberAt(c, monsterStrengthField, map.monsterStrength[room]);
    } else {
        c.printAt(monsterPresence, "Not Present!    ");
        c.printAt(monsterSpeedField, "      ");
        c.printAt(monsterStrengthField, "        ");
    }

    // The blanks are as wide as the text, 13 columns, and so erase it once the gold is taken.
    c.printAt(treasureField, map.has(room, Treasure) ? "Gold in Room!" : "             ");

    if (map.has(room, GrulkMagic)) showYes(c, magicField);
    else c.printAt(magicField, "No! ");
    if (map.has(room, GrulkGass)) showYes(c, gassField);
    else c.printAt(gassField, "No! ");

    c.setCursor(secretDoorField.row, secretDoorField.column);
    // The target is shown only while the flag is set, as the map may keep a number without it.
    // Four blanks cover a two-digit number with the blank before and after it.
    if (map.has(room, SecretDoor)) marked(c, markColour, [&] { c.printNumber(map.secretDoorTo[room], true); });
    else c.printText("    ", true);

    if (map.has(room, GrulkSlide)) showYes(c, slideField);
    else c.printAt(slideField, "    ");
}

// Prints from wherever the cursor stands, so the caller must place it first. The counter is part
// of the game state and is left at roomCount + 1.
void listAdjacentRooms(Game& game) {
    const int room = game.room();
    for (game.state.loopJ = 1; game.state.loopJ <= roomCount; ++game.state.loopJ) {
        const int j = static_cast<int>(game.state.loopJ);
        if (game.map.adjacent[room][j] == 1) game.console.printNumber(game.state.loopJ, false);
    }
}

void showAdjacentRooms(Game& game) {
    // Blanks the whole field first, because the new room may have fewer neighbours, then puts the
    // cursor back at its start.
    game.console.printAt(adjacentRooms, std::string(adjacentRoomsWidth, ' '));
    game.console.setCursor(adjacentRooms.row, adjacentRooms.column);
    listAdjacentRooms(game);
}

// Blanks each row and reports once at the end, so the backend gets a single empty text. loopI is
// left at messageBottom + 1.
void clearMessages(Game& game) {
    for (game.state.loopI = messageTop; game.state.loopI <= messageBottom; ++game.state.loopI)
        game.console.printAt({static_cast<int>(game.state.loopI), messageLeft}, std::string(messageWidth, ' '));
    notifyMessages(game);
}

// Writes one line and reports the whole area. A message built from several calls is therefore sent
// several times, each time with the lines so far.
void message(Game& game, Position at, std::string_view text) {
    game.console.printAt(at, text);
    notifyMessages(game);
}

// The deadline is recorded from the time of day; the wait itself is measured
// by the platform on a clock that never jumps, so a pause ends on time across
// midnight too.
void pauseSeconds(Game& game, float seconds) {
    Console& c = game.console;
    game.state.pauseDeadline = stored(c.clockSeconds() + seconds);
    // Zero or less records the deadline but doesn't wait. The key that waitKey returns is dropped.
    if (seconds > 0) c.waitKey(seconds);
}

// Waits without a limit, drops the key and blanks the prompt. The prompt itself isn't reported to
// the backend, which is why callers add it to their spoken text.
void pressAnyKey(Game& game) {
    game.console.printAt(keyPrompt, "<Press any key to Continue>");
    game.console.waitKey();
    game.console.printAt(keyPrompt, std::string(messageWidth, ' '));
}

void showNewLevel(Game& game, std::optional<int> grulkRoom) {
    // Without a room to announce there is no output and no wait for a key.
    if (!grulkRoom) return;
    Console& c = game.console;
    c.setCursor(messageRow, messageColumn);
    c.printText("Grulk in room", false);
    c.printNumber(static_cast<float>(*grulkRoom), false);
    c.printText(".", true);
    // Said before pressAnyKey, which holds everything up until a key comes.
    sayInWords(c, "Grulk in room " + bareNumber(static_cast<float>(*grulkRoom)) + ". Press any key to continue.");
    pressAnyKey(game);
}

}  // namespace grulk
