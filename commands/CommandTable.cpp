/*
 * Ties each command key to the function that carries it out, in one constant table.
 */
#include "commands/CommandTable.h"

#include <array>

#include "commands/Combat.h"
#include "commands/Movement.h"
#include "commands/Pages.h"
#include "commands/Quit.h"
#include "commands/SaveLoad.h"
#include "commands/Trade.h"
#include "commands/Treasure.h"

namespace grulk {

namespace {

// A new row needs the 11 raised. If a key stood twice, carryOut would run only its first row.
constexpr std::array<Command, 11> commands = {{
    {'M', move},
    {'F', fight},
    {'R', retrieve},
    {'S', slide},
    {'W', useWand},
    {'P', mapPage},
    {'T', trade},
    {'Q', quit},
    {'V', save},
    {'L', load},
    {'H', helpPages},
}};

}  // namespace

std::span<const Command> commandTable() { return commands; }

}  // namespace grulk
