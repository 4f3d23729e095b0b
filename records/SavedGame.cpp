#include "records/SavedGame.h"

#include <string>

#include "core/Game.h"
#include "records/SavedGameFormat.h"
#include "views/PlayScreen.h"
#include "views/Positions.h"

namespace grulk {

namespace {

constexpr const char* badFileNameOrNumber = "Bad file name or number";

void showError(Game& game, const std::string& error) {
    game.console.printAt(fileError.row, fileError.column, error);
    pressAnyKey(game);
}

std::string askName(Game& game, const char* prompt, bool askMark) {
    Console& c = game.console;
    c.clearScreen();
    c.setCursor(filePrompt.row, filePrompt.column);
    c.printText(prompt, false);
    std::string name;
    c.inputLine(name, askMark);
    return name;
}

std::string load(Game& game, const std::string& name) {
    if (name.empty()) return badFileNameOrNumber;
    const FileRead file = game.console.readFile(name, savedGameLimit);
    if (!file.error.empty()) return file.error;
    std::string error = readSavedGameText(file.bytes, game.state, game.map);
    if (!error.empty() && file.truncated) error = notASavedGame;
    return error;
}

}  // namespace

void saveGame(Game& game) {
    const std::string name = askName(game, "Enter filename to save to -->", true);
    const std::string error =
        name.empty() ? badFileNameOrNumber : game.console.replaceFile(name, savedGameText(game.state, game.map));
    if (!error.empty()) showError(game, error);
}

void loadGame(Game& game) {
    const std::string name = askName(game, "Enter filename to load -->", false);
    const std::string error = load(game, name);
    if (!error.empty()) showError(game, error);
}

}  // namespace grulk
