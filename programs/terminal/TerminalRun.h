// A game, or a replay, in the player's terminal.
#pragma once

#include <string>

#include "session/CommandLine.h"

namespace grulk {

// Plays a game in the terminal: the exit status.
int playInTerminal(const Options& options);

// Shows a recording again: at its pace in the terminal, or as text screens
// on standard output with --screens. The exit status.
int replayInTerminal(const Options& options);
// Shows a kept game's recording, held in memory, as replayInTerminal does.
int replayKeptGame(const Options& options, const std::string& recording);

}  // namespace grulk
