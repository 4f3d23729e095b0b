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

struct Line {
    std::string_view label;
    float value;
};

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
    const double sum = static_cast<double>(s.speed) + s.strength + s.gold + s.experience;
    double score = (sum - 200) * s.level;
    if (score < 0) score = 0;

    c.printText("", true);
    c.printText("Congratulations!!  You made it out alive.", true);
    c.printText("Your aggregrate score and final statistics are listed below.", true);
    c.printText("", true);
    const Line lines[] = {
        {"Aggregate score -->", static_cast<float>(score)}, {"Strength -->", s.strength},
        {"Speed -->", s.speed},       {"Gold Pieces -->", s.gold},
        {"Experience Points -->", s.experience}, {"You finished on level -->", s.level},
    };
    for (const Line& line : lines) {
        c.printText(padded(line.label, 31), false);
        c.printNumber(line.value, true);
    }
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
    const double sum = static_cast<double>(s.speed) + s.strength + s.gold + s.experience;
    const Line lines[] = {
        {"Aggregate score -->", static_cast<float>(sum)}, {"Strength -->", s.strength},
        {"Speed -->", s.speed},     {"Gold Pieces -->", s.gold},
        {"Experience Points -->", s.experience}, {"You finished on level -->", s.level},
    };
    for (const Line& line : lines) {
        c.printerText(padded(line.label, 39), false);
        c.printerNumber(line.value, true);
    }
}
