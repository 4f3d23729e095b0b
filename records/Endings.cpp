#include "records/Endings.h"

#include <string>
#include <string_view>

#include "core/Game.h"
#include "screen/PlayScreen.h"

namespace {

std::string padded(std::string_view label, std::size_t width) {
    std::string text(label);
    text.resize(width, ' ');
    return text;
}

// The five values after the aggregate score, on screen and on paper alike.
template <typename Print>
void statistics(const GameState& s, float aggregate, Print print) {
    print("Aggregate score -->", aggregate);
    print("Strength -->", s.strength);
    print("Speed -->", s.speed);
    print("Gold Pieces -->", s.gold);
    print("Experience Points -->", s.experience);
    print("You finished on level -->", s.level);
}

double sumOf(const GameState& s) { return static_cast<double>(s.speed) + s.strength + s.gold + s.experience; }

}  // namespace

void die(Game& game) {
    Console& c = game.console;
    c.clearScreen();
    c.setCursor(13, 10);
    c.printText("You are dead.  Better luck next time, SUCKER!!", true);
    throw ProgramExit{0};
}

void finalScore(Game& game) {
    Console& c = game.console;
    GameState& s = game.state;
    c.clearScreen();
    double score = (sumOf(s) - 200) * s.level;
    if (score < 0) score = 0;

    c.printText("", true);
    c.printText("Congratulations!!  You made it out alive.", true);
    c.printText("Your aggregrate score and final statistics are listed below.", true);
    c.printText("", true);
    statistics(s, static_cast<float>(score), [&](std::string_view label, float value) {
        c.printText(padded(label, 31), false);
        c.printNumber(value, true);
    });
    c.printText("", true);
    c.printText("Do you want a printout?", false);

    s.answerKey = upperCase(c.waitKey());
    if (s.answerKey == "Y") printReport(game);
    throw ProgramExit{0};
}

void printReport(Game& game) {
    Console& c = game.console;
    GameState& s = game.state;
    c.printText("", true);
    c.printText("Press any key when printer is ready.", false);
    pressAnyKey(game);
    c.printText("", true);
    c.printText("Enter Name -->", false);
    c.inputLine(s.playerName, true);

    c.printerText("Game results for ", false);
    c.printerText(s.playerName, true);
    c.printerText("", true);
    c.printerText("", true);
    statistics(s, static_cast<float>(sumOf(s)), [&](std::string_view label, float value) {
        c.printerText(padded(label, 39), false);
        c.printerNumber(value, true);
    });
}
