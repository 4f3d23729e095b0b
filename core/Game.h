// What every operation of the game works on: the two records, once each, and
// the console through which all input and output goes. The session owns it.
#pragma once

#include <optional>
#include <string_view>

#include "console/Console.h"
#include "core/Arithmetic.h"
#include "core/GameState.h"

namespace grulk {

// How a game ended, as the final-score or death screen shows it.
enum class Ending { death, quit, out };

// "death", "quit" or "out": the ending's name in events and the score file.
const char* endingName(Ending ending);
std::optional<Ending> endingNamed(std::string_view name);

struct Game {
    GameState state;
    LevelMap map;
    Console& console;

    explicit Game(Console& c) : console(c) {}
    int room() const { return roomIndex(state.room); }
};

inline const char* endingName(Ending ending) {
    switch (ending) {
        case Ending::death: return "death";
        case Ending::quit: return "quit";
        case Ending::out: return "out";
    }
    return "?";
}

inline std::optional<Ending> endingNamed(std::string_view name) {
    for (const Ending ending : {Ending::death, Ending::quit, Ending::out})
        if (name == endingName(ending)) return ending;
    return std::nullopt;
}

}  // namespace grulk
