#include "commands/CommandTurn.h"

#include <cmath>
#include <string>

#include "commands/Actions.h"
#include "core/Game.h"
#include "records/Endings.h"
#include "records/SavedGame.h"
#include "views/HelpScreens.h"
#include "views/MapScreen.h"
#include "views/PlayScreen.h"
#include "views/Positions.h"

namespace grulk {

namespace {

constexpr float refusalPause = 3;

void refuse(Game& game, const char* first, const char* second = nullptr, int row = messageRow,
            int secondColumn = messageColumn) {
    message(game, row, messageColumn, first);
    if (second) message(game, row + 1, secondColumn, second);
    pauseSeconds(game, refusalPause);
    clearMessages(game);
}

// Only whole rooms 1 to 20 are taken; any other number is asked for again,
// silently, the new "? " over the old entry.
void readTargetRoom(Game& game) {
    Console& c = game.console;
    GameState& s = game.state;
    message(game, messageRow, messageColumn, "Enter room to move to.");
    do {
        c.setCursor(commandBox.row, commandBox.column);
        c.inputLine(s.targetRoom, true);
    } while (!(s.targetRoom > 0 && s.targetRoom < roomCount + 1 && s.targetRoom == std::floor(s.targetRoom)));
    clearMessages(game);
    c.printAt(commandBox.row, commandBox.column, "         ");
}

void move(Game& game) {
    readTargetRoom(game);
    const int room = game.room();
    if (game.map.has(room, Monster) && game.state.targetRoom != game.map.secretDoorTo[room]) escapeCheck(game);
    moveTo(game);
}

void slide(Game& game) {
    Console& c = game.console;
    if (game.map.has(game.room(), GrulkSlide)) {
        game.state.level += 1;
        message(game, messageRow, messageColumn, "One moment please...");
        message(game, messageRow + 1, messageColumn, "Setting up new level.");
        buildLevel(game);
        c.printAt(messageRow, messageColumn, std::string(20, ' '));
        c.printAt(messageRow + 1, messageColumn, std::string(21, ' '));
    } else {
        refuse(game, "There is no GrulkSlide", "in this room.");
    }
    game.map.visited[game.room()] = 1;
    showAdjacentRooms(game);
}

void backToPlay(Game& game) {
    drawFrame(game);
    showAdjacentRooms(game);
}

void carryOut(Game& game) {
    const std::string& key = game.state.commandKey;
    const int room = game.room();
    const bool monster = game.map.has(room, Monster);
    if (key == "L") {
        loadGame(game);
        backToPlay(game);
    } else if (key == "V") {
        saveGame(game);
        backToPlay(game);
    } else if (key == "F") {
        if (monster) fightRound(game);
        else refuse(game, "Nothing to fight!");
    } else if (key == "M") {
        move(game);
    } else if (key == "P") {
        showMap(game);
        pressAnyKey(game);
        backToPlay(game);
        updateStatus(game);
    } else if (key == "Q") {
        if (game.state.room == 1) finalScore(game);
        refuse(game, "Must be in room one.");
    } else if (key == "S") {
        slide(game);
    } else if (key == "T") {
        tradeExperience(game);
        updateStatus(game);
    } else if (key == "R") {
        if (monster) refuse(game, "Sorry, the monsters are", "guarding the Treasure.", messageRow + 1);
        else retrieveTreasure(game);
    } else if (key == "W") {
        useWand(game);
    } else if (key == "H") {
        showHelp(game);
        drawFrame(game);
        updateStatus(game);
        showAdjacentRooms(game);
    } else {
        refuse(game, "Not Valid Input. ", "Try Again!", messageRow, messageColumn + 1);
    }
}

}  // namespace

void commandTurn(Game& game) {
    GameState& s = game.state;
    if (s.strength <= 0 || s.speed <= 0) die(game);
    if (game.onTurn) game.onTurn();
    updateStatus(game);
    message(game, messageRow, messageColumn, "Enter your Command.");
    game.console.setCursor(commandBox.row, commandBox.column);
    do {
        s.commandKey = upperCase(game.console.waitKey());
    } while (s.commandKey.empty());
    clearMessages(game);
    carryOut(game);
}

void tradeExperience(Game& game) {
    GameState& s = game.state;
    s.loopI = intOf((static_cast<double>(s.strength) + s.speed + s.experience) / 2);
    s.strength = s.loopI;
    s.speed = s.loopI;
    s.experience = 0;
}

}  // namespace grulk
