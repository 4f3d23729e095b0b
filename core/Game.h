// What every operation of the game works on: the two records, once each, and
// the console through which all input and output goes. main owns it.
#pragma once

#include "console/Console.h"
#include "core/Arithmetic.h"
#include "core/GameState.h"

namespace grulk {

struct Game {
    GameState state;
    LevelMap map;
    Console& console;

    explicit Game(Console& c) : console(c) {}
    int room() const { return roomIndex(state.room); }
};

}  // namespace grulk
