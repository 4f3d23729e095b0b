/*
 * Runs a game from the title to its final score. runGame prepares the state and the first level,
 * loads a saved game if asked, and hands over to playTurns, which does not return: the game ends
 * by unwinding out of finalScore or a turn.
 */
#include "session/ProgramFlow.h"

#include <cmath>

#include "commands/Combat.h"
#include "commands/CommandTurn.h"
#include "commands/Movement.h"
#include "commands/Treasure.h"
#include "core/Game.h"
#include "records/Endings.h"
#include "records/SavedGame.h"
#include "views/HelpScreens.h"
#include "views/PlayScreen.h"
#include "views/Positions.h"
#include "views/Summary.h"

namespace grulk {

void setStartValues(GameState& s) {
    s.strength = 100;
    s.speed = 100;
    s.room = 1;
    s.gold = 0;
    s.experience = 0;
    s.level = 1;
}

std::uint32_t seedFromClock(double clockSeconds) {
    // 1.5 seconds give 150. Rounding matters because a product such as 0.29 * 100 can land just
    // under its whole number, and a plain cast would cut it to 28.
    return static_cast<std::uint32_t>(std::llround(clockSeconds * 100));
}

void runGame(Game& game, const StartOptions& options) {
    Console& c = game.console;
    GameState& s = game.state;
    c.seedRandom(options.seed);
    setStartValues(s);

    c.setColour(playColour, playBackground, playBackground);
    c.clearScreen();
    c.hideKeyLine();
    c.printAt(titlePosition, "Grulk");
    sayInWords(c, "Grulk.");
    pauseSeconds(game, 10);
    c.printAt(instructionsQuestion, "Do you wish to see the Grulk's Instructions?");
    sayInWords(c, "Do you wish to see the Grulk's Instructions?");
    while (s.answerKey.empty()) s.answerKey = upperCase(c.waitKey());
    if (s.answerKey == "Y") showInstructions(game);

    c.clearScreen();
    c.printAt(preparePosition, "Prepare to Challenge the Grulk's Maze!!");
    buildLevel(game);
    // A loaded file that cannot be removed stays; the game goes on.
    if (options.load && loadGameNamed(game, *options.load) && options.removeAfterLoad)
        (void)c.removeFile(*options.load);
    drawFrame(game);
    showAdjacentRooms(game);
    playTurns(game);
}

void playTurns(Game& game) {
    do {
        commandTurn(game);
    } while (game.state.level <= levelCount);
    finalScore(game);
}

}  // namespace grulk
