// Moving through passages and secret doors, the cost of a move, and the
// hazards of the room being left.
#include "commands/Movement.h"

#include <cmath>
#include <string>
#include <string_view>

#include "commands/Combat.h"
#include "commands/CommandTurn.h"
#include "core/Game.h"
#include "core/LevelGenerator.h"
#include "records/Endings.h"
#include "views/PlayScreen.h"
#include "views/Positions.h"
#include "views/Summary.h"

namespace grulk {

namespace {

constexpr float messagePause = 3;
constexpr float hazardChance = 0.215f;
constexpr float earthquakeChance = 0.01f;

void sneakThrough(Game& game) {
    clearMessages(game);
    message(game, {messageRow, messageColumn}, "You snuck through!");
    pauseSeconds(game, messagePause);
    clearMessages(game);
}

// Waits, without echo, until S or N is pressed; true for S.
bool choosesSecretDoor(Game& game) {
    message(game, {messageRow, messageColumn}, "[S]ecret or [N]ormal?");
    sayInWords(game.console, "Secret or Normal? Press S or N.");
    for (;;) {
        const std::string key = upperCase(game.console.waitKey());
        if (key == "S") return true;
        if (key == "N") return false;
    }
}

}  // namespace

// Settles whether there is a way first, then moves. The passages are read before rollHazards can
// rebuild the map, so an earthquake on the way out does not turn a permitted move into a refused
// one. targetRoom must be a whole number from 1 to 20, as readTargetRoom leaves it, since it
// becomes an array index.
void moveTo(Game& game) {
    GameState& s = game.state;
    LevelMap& map = game.map;
    const int room = game.room();
    const int target = roomIndex(s.targetRoom);
    const bool passage = map.adjacent[room][target] == 1;
    const bool secret = map.secretDoorTo[room] == s.targetRoom;

    if (!passage && !secret) {
        message(game, {messageRow, messageColumn}, "You can't move there.");
        pauseSeconds(game, messagePause);
        clearMessages(game);
        // Adds to the payment after the branches, so a refused move takes the level twice: at
        // level 2, 4 Strength and 4 Speed.
        payMoveCost(game);
    } else {
        if (secret && !passage) {
            sneakThrough(game);
        } else if (secret) {
            if (choosesSecretDoor(game)) {
                sneakThrough(game);
            } else {
                rollHazards(game);
                clearMessages(game);
            }
        } else {
            rollHazards(game);
        }
        map.visited[target] = 1;
        // Marks the room being left, so this must stand before s.room changes. Both marks come
        // after the hazards, since an earthquake replaces the map.
        map.visited[game.room()] = 1;
        s.room = s.targetRoom;
        add(s.experience, s.level);
    }
    payMoveCost(game);
    showAdjacentRooms(game);
}

// Works on the level already in game.state, so a caller going deeper raises it first, as slide
// does.
void buildLevel(Game& game) {
    game.console.present();  // the messages stand while the level is built
    showNewLevel(game, generateLevel(game.state, game.map, game.console.random()));
}

// Takes the level from Strength and Speed alike; either one below 1 is death. At level 3, Strength
// 4 leaves 1 and play goes on, while 3 leaves 0 and ends it.
void payMoveCost(Game& game) {
    GameState& s = game.state;
    subtract(s.strength, s.level);
    subtract(s.speed, s.level);
    if (s.strength < 1 || s.speed < 1) die(game);
}

namespace {

// A hazard of the room being left: one draw, taken whether or not the room has it.
void hazard(Game& game, RoomFeature kind, std::string_view first, std::string_view second, float& value) {
    // Drawn before the room is looked at: testing the room first would change how many random
    // numbers a move uses and shift later draws.
    const bool struck = game.console.randomUniform() < hazardChance;
    if (!struck || !game.map.has(game.room(), kind)) return;
    message(game, {messageRow, hazardColumn}, first);
    message(game, {messageRow + 1, hazardColumn}, second);
    pauseSeconds(game, messagePause);
    clearMessages(game);
    halve(value);
    updateStatus(game);
}

}  // namespace

// Draws in a fixed order, and one move can bring both hazards and an earthquake. The earthquake
// goes last because it replaces the features the two hazards look up.
void rollHazards(Game& game) {
    GameState& s = game.state;
    hazard(game, GrulkMagic, "Affected by GrulkMagic!", "Lose half your SPEED!", s.speed);
    hazard(game, GrulkGass, "Succumb to the GrulkGass!", "Lose half your STRENGTH!", s.strength);
    if (game.console.randomUniform() < earthquakeChance) {
        message(game, {messageRow, hazardColumn}, "Earthquake!!! ");
        message(game, {messageRow + 1, hazardColumn}, "All rooms changed. ");
        message(game, {messageRow + 2, hazardColumn}, "Map is lost.");
        buildLevel(game);
        clearMessages(game);
        updateStatus(game);
        showAdjacentRooms(game);
    }
}

namespace {

// Only whole rooms 1 to 20 are taken; any other number is asked for again,
// silently, the new "? " over the old entry.
void readTargetRoom(Game& game) {
    Console& c = game.console;
    GameState& s = game.state;
    message(game, {messageRow, messageColumn}, "Enter room to move to.");
    sayInWords(c, "Enter room to move to.");
    do {
        c.setCursor(commandBox.row, commandBox.column);
        // Text that is not a number is asked for again inside inputLine; this loop turns away
        // numbers such as 0, 2.5 and 21.
        c.inputLine(s.targetRoom, true);
    } while (!(s.targetRoom > 0 && s.targetRoom < roomCount + 1 && s.targetRoom == std::floor(s.targetRoom)));
    clearMessages(game);
    c.printAt(commandBox, "         ");
}

}  // namespace

void move(Game& game) {
    readTargetRoom(game);
    const int room = game.room();
    // A secret door avoids the escape check even where a passage leads to the same room. When
    // escapeCheck returns, the move goes ahead.
    if (game.map.has(room, Monster) && game.state.targetRoom != game.map.secretDoorTo[room]) escapeCheck(game);
    moveTo(game);
}

void slide(Game& game) {
    Console& c = game.console;
    if (game.map.has(game.room(), GrulkSlide)) {
        game.state.level += 1;
        message(game, {messageRow, messageColumn}, "One moment please...");
        message(game, {messageRow + 1, messageColumn}, "Setting up new level.");
        buildLevel(game);
        // Twenty and then twenty-one blanks, the exact lengths of the two messages above.
        c.printAt({messageRow, messageColumn}, std::string(20, ' '));
        c.printAt({messageRow + 1, messageColumn}, std::string(21, ' '));
    } else {
        refuse(game, "There is no GrulkSlide", "in this room.");
    }
    game.map.visited[game.room()] = 1;
    showAdjacentRooms(game);
}

}  // namespace grulk
