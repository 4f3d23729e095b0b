/*
 * Draws the closing screens for a death and for a finished game, each printed and then also passed
 * on in words. Neither waits for a key; the printout question is left for the caller to answer.
 */
#include "views/EndScreens.h"

#include <string>

#include "core/Game.h"
#include "views/Positions.h"
#include "views/Summary.h"

namespace grulk {

void showDeath(Game& game) {
    Console& c = game.console;
    c.clearScreen();
    c.printAt(deathMessage, "You are dead.  Better luck next time, SUCKER!!");
    sayInWords(c, "You are dead.  Better luck next time, SUCKER!!");
}

void showFinalScore(Game& game, float score) {
    Console& c = game.console;
    c.clearScreen();
    c.printText("", true);
    c.printText("Congratulations!!  You made it out alive.", true);
    c.printText("Your aggregrate score and final statistics are listed below.", true);
    c.printText("", true);
    statistics(game.state, score, [&](std::string_view label, float value) {
        std::string padded(label);
        // Fills each label up to 31 columns so that the numbers line up; the longest label has 25.
        padded.resize(31, ' ');
        c.printText(padded, false);
        c.printNumber(value, true);
    });
    c.printText("", true);
    c.printText("Do you want a printout?", false);
    sayInWords(c, finalScoreSummary(game.state, score));
}

}  // namespace grulk
