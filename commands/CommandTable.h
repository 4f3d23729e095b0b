// The commands of a turn: one row a command, its key and its action.
#pragma once

#include <span>

namespace grulk {

struct Game;

struct Command {
    char key;  // upper case
    void (*action)(Game& game);
};

// Every command, in the order of the help page.
std::span<const Command> commandTable();

}  // namespace grulk
