/*
 * Takes a game from its start values through the title, the optional instructions and the building
 * of the level into the turn loop. Everything works on the one Game, whose state and console the
 * steps share. The order matters: the state is set before the level is built and drawn, and turns
 * begin only after that.
 */
#include "app/ProgramFlow.h"

#include "commands/Actions.h"
#include "commands/CommandTurn.h"
#include "core/Game.h"
#include "records/Endings.h"
#include "views/HelpScreens.h"
#include "views/PlayScreen.h"
#include "views/Positions.h"

namespace grulk {

void setStartValues(GameState& s) {
    s.strength = 100;
    s.speed = 100;
    s.room = 1;
    s.gold = 0;
    s.experience = 0;
    s.level = 1;
}

void runGame(Game& game) {
    Console& c = game.console;
    GameState& s = game.state;
    c.seedRandom(c.clockSeconds());
    setStartValues(s);

    c.setColour(playColour, playBackground, playBackground);
    c.clearScreen();
    c.hideKeyLine();
    c.printAt(titlePosition.row, titlePosition.column, "Grulk");
    pauseSeconds(game, 10);
    c.printAt(instructionsQuestion.row, instructionsQuestion.column, "Do you wish to see the Grulk's Instructions?");
    while (s.answerKey.empty()) s.answerKey = upperCase(c.waitKey());
    // The loop above passes over empty keys, so there is an answer by now; anything other than "Y"
    // goes straight on to the maze.
    if (s.answerKey == "Y") showInstructions(game);

    c.clearScreen();
    c.printAt(preparePosition.row, preparePosition.column, "Prepare to Challenge the Grulk's Maze!!");
    buildLevel(game);
    drawFrame(game);
    showAdjacentRooms(game);
    playTurns(game);
}

void playTurns(Game& game) {
    // The level is tested only after a turn, so at least one turn is played, and play on the level
    // equal to levelCount still goes on.
    do {
        commandTurn(game);
    } while (game.state.level <= levelCount);
    // playTurns is declared never to return, so finalScore must leave by unwinding.
    finalScore(game);
}

}  // namespace grulk
