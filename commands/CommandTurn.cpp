/*
 * Plays one turn: tests that the player still has strength and speed, shows the status and prompt,
 * waits for a key and runs the matching action. The key travels from commandTurn to carryOut in
 * state.commandKey. One that matches no row ends in refuse, which shows its message, pauses and
 * clears it.
 */
#include "commands/CommandTurn.h"

#include <string>

#include "commands/CommandTable.h"
#include "core/Game.h"
#include "records/Endings.h"
#include "views/PlayScreen.h"

namespace grulk {

namespace {

constexpr float refusalPause = 3;

void carryOut(Game& game) {
    const std::string& key = game.state.commandKey;
    for (const Command& command : commandTable()) {
        // The size test comes first, so a key reported as several characters matches no command.
        if (key.size() == 1 && key[0] == command.key) {
            command.action(game);
            return;
        }
    }
    refuse(game, "Not Valid Input. ", "Try Again!", messageRow, messageColumn + 1);
}

}  // namespace

void refuse(Game& game, const char* first, const char* second, int row, int secondColumn) {
    message(game, {row, messageColumn}, first);
    if (second) message(game, {row + 1, secondColumn}, second);
    pauseSeconds(game, refusalPause);
    clearMessages(game);
}

void commandTurn(Game& game) {
    GameState& s = game.state;
    if (s.strength <= 0 || s.speed <= 0) die(game);
    game.console.notify({Event::Kind::turn, {}});
    updateStatus(game);
    message(game, {messageRow, messageColumn}, "Enter your Command.");
    game.console.setCursor(commandBox.row, commandBox.column);
    // An empty key is not an answer: the wait repeats without using up the turn.
    do {
        s.commandKey = upperCase(game.console.waitKey());
    } while (s.commandKey.empty());
    clearMessages(game);
    carryOut(game);
}

}  // namespace grulk
