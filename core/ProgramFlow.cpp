/*
 * Sets up a new game, shows the opening screens, makes the first maze and then plays turns until
 * the level passes 20.
 */
#include "core/ProgramFlow.h"

#include "commands/CommandTurn.h"
#include "core/Game.h"
#include "core/LevelGenerator.h"
#include "records/Endings.h"
#include "screen/HelpScreens.h"
#include "screen/PlayScreen.h"

// Leaves the name, the keys and the scratch fields as they are.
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
    // Seeded before generateLevel, whose maze is made of random draws.
    c.seedRandom(c.clockSeconds());
    setStartValues(s);

    c.setColour(playColour, playBackground, playBackground);
    c.clearScreen();
    c.hideKeyLine();
    c.setCursor(12, 34);
    c.printText("Grulk", true);
    pauseSeconds(game, 10);
    c.setCursor(12, 16);
    c.printText("Do you wish to see the Grulk's Instructions?", true);
    while (s.answerKey.empty()) s.answerKey = upperCase(c.waitKey());
    if (s.answerKey == "Y") showInstructions(game);

    c.clearScreen();
    c.setCursor(17, 17);
    c.printText("Prepare to Challenge the Grulk's Maze!!", true);
    generateLevel(game);
    drawFrame(game);
    showAdjacentRooms(game);
    playTurns(game);
}

void playTurns(Game& game) {
    // The level is tested after the turn, so one is played in any case; level 20 goes on, 21 ends
    // the loop.
    do {
        commandTurn(game);
    } while (game.state.level <= levelCount);
    finalScore(game);
}
