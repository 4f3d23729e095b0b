// What every operation of the game works on: the two records, once each, and
// the console through which all input and output goes. main owns it.
#pragma once

#include <functional>

#include "console/Console.h"
#include "core/Arithmetic.h"
#include "core/GameState.h"

namespace grulk {

// How a game ended, as the final-score or death screen shows it.
enum class Ending { death, quit, out };

struct Game {
    GameState state;
    LevelMap map;
    Console& console;

    // What the program's top keeps of the run: a game is in play from the
    // first command prompt until an ending is shown; a load makes the seed
    // no longer the game's own.
    bool inPlay = false;
    bool loaded = false;
    // Told when an ending is shown, before its question, and at the start of
    // every command turn; nothing by default.
    std::function<void(Ending)> onEnding;
    std::function<void()> onTurn;

    explicit Game(Console& c) : console(c) {}
    int room() const { return roomIndex(state.room); }
};

}  // namespace grulk
