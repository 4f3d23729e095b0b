/*
 * Moves a whole game between memory and a named file through the console. An error travels as a
 * string, and an empty one means success, so each step runs only while it is still empty. The load
 * that asks for a name and the one that is given it share one routine, and every failure ends in a
 * message that waits for a key.
 */
#include "records/SavedGame.h"

#include <string>

#include "console/FileErrors.h"
#include "core/Game.h"
#include "core/SavedGameFormat.h"
#include "views/PlayScreen.h"
#include "views/Positions.h"
#include "views/Summary.h"

namespace grulk {

namespace {

using fileErrors::badFileName;
using fileErrors::badFileNameOrNumber;
constexpr const char* loadPrompt = "Enter filename to load -->";

// Clears nothing itself: the prompt screen must already be up, since the error is drawn onto it.
void showError(Game& game, const std::string& error) {
    game.console.printAt(fileError, error);
    sayInWords(game.console, error + ". Press any key to continue.");
    pressAnyKey(game);
}

// The name typed, or the error for a name no file may have: empty, or cut
// short at the end of the row (a shorter name may belong to another file).
std::string askName(Game& game, const char* prompt, bool askMark, std::string& error) {
    Console& c = game.console;
    c.clearScreen();
    c.setCursor(filePrompt.row, filePrompt.column);
    c.printText(prompt, false);
    sayInWords(c, pageWords({prompt}));
    std::string name;
    c.inputLine(name, askMark);
    // The cut is tested first, because a cut name need not be empty and would otherwise pass as
    // good. The name is returned even on an error, so callers must look at the error before using
    // it.
    if (c.lineWasCut()) error = badFileName;
    else if (name.empty()) error = badFileNameOrNumber;
    return name;
}

std::string load(Game& game, const std::string& name) {
    const Result<FileBytes> file = game.console.readFile(name, savedGameLimit);
    if (!file) return file.error();
    const FileBytes& read = *file;
    std::string error = readSavedGameText(read.bytes, game.state, game.map);
    // When the limit cut the file, the parser's complaint may only reflect the missing end, so the
    // general error replaces it.
    if (!error.empty() && read.truncated) error = notASavedGame;
    if (error.empty()) game.console.notify({Event::Kind::loaded, name});
    return error;
}

}  // namespace

void saveGame(Game& game) {
    std::string error;
    const std::string name = askName(game, "Enter filename to save to -->", true, error);
    if (!error.empty()) {
        showError(game, error);
        return;
    }
    const Result<void> saved = game.console.replaceFile(name, savedGameText(game.state, game.map));
    // The saved event is sent only after the file was replaced, so listeners never hear of a
    // failed save.
    if (saved) game.console.notify({Event::Kind::saved, name});
    else showError(game, saved.error());
}

void loadGame(Game& game) {
    std::string error;
    const std::string name = askName(game, loadPrompt, false, error);
    if (error.empty()) error = load(game, name);
    if (!error.empty()) showError(game, error);
}

bool loadGameNamed(Game& game, const std::string& name) {
    const std::string error = name.empty() ? badFileNameOrNumber : load(game, name);
    if (error.empty()) return true;
    Console& c = game.console;
    // Only a failure draws the prompt screen, with the name where the player would have typed it;
    // a successful load leaves the screen alone.
    c.clearScreen();
    c.setCursor(filePrompt.row, filePrompt.column);
    c.printText(loadPrompt, false);
    c.printText(name, true);
    showError(game, error);
    return false;
}

}  // namespace grulk
