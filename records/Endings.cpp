/*
 * Works out the two score values and closes a game by throwing ProgramExit with status 0, so
 * neither ending returns to its caller. Each one shows its screen, notifies the console of the
 * ending and then throws. The final score also waits for one key before the throw, and Y runs the
 * printed report first.
 */
#include "records/Endings.h"

#include <string>
#include <string_view>

#include "core/Game.h"
#include "views/EndScreens.h"
#include "views/PlayScreen.h"
#include "views/Summary.h"

namespace grulk {

namespace {

// The cast on the first term makes each addition run in double; the callers narrow the finished
// result.
double sumOf(const GameState& s) { return static_cast<double>(s.speed) + s.strength + s.gold + s.experience; }

}  // namespace

float aggregateValue(const GameState& s) { return stored(sumOf(s)); }

float finalScoreValue(const GameState& s) {
    // A sum of 260 on level 3 scores 180; a sum of 150 goes negative and is returned as 0.
    const double score = (sumOf(s) - 200) * s.level;
    return score < 0 ? 0 : stored(score);
}

void die(Game& game) {
    showDeath(game);
    game.console.notify({Event::Kind::ending, endingName(Ending::death)});
    throw ProgramExit{0};
}

void finalScore(Game& game) {
    showFinalScore(game, finalScoreValue(game.state));
    const Ending ending = game.state.level > levelCount ? Ending::out : Ending::quit;
    game.console.notify({Event::Kind::ending, endingName(ending)});
    GameState& s = game.state;
    // The ending has been notified by now, so it is reported even if this wait never returns.
    s.answerKey = upperCase(game.console.waitKey());
    if (s.answerKey == "Y") printReport(game);
    throw ProgramExit{0};
}

void printReport(Game& game) {
    Console& c = game.console;
    GameState& s = game.state;
    c.printText("", true);
    c.printText("Press any key when printer is ready.", false);
    sayInWords(c, "Press any key when printer is ready.");
    pressAnyKey(game);
    c.printText("", true);
    c.printText("Enter Name -->", false);
    sayInWords(c, pageWords({"Enter Name -->"}));
    c.inputLine(s.playerName, true);

    c.printerText("Game results for ", false);
    c.printerText(s.playerName, true);
    c.printerText("", true);
    c.printerText("", true);
    // Labels are filled with blanks to 39 characters so the values line up; a longer label would
    // be cut there.
    statistics(s, aggregateValue(s), [&](std::string_view label, float value) {
        std::string padded(label);
        padded.resize(39, ' ');
        c.printerText(padded, false);
        c.printerNumber(value, true);
    });
}

}  // namespace grulk
