// One run of the game over a platform, from start-up to the ProgramExit that
// ends it; what the program's top wants to know of the run.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "console/Platform.h"
#include "core/Game.h"
#include "core/StartOptions.h"

namespace grulk {

struct SessionHooks {
    // At the start of every command turn.
    std::function<void(const Game&)> onTurn;
    // When an ending is shown, before its question; seed is the game's own,
    // or nullopt once a saved game was loaded.
    std::function<void(const GameState&, Ending, std::optional<std::uint32_t> seed)> onEnding;
    // Every summary of the game in words (one line of UTF-8).
    std::function<void(const std::string&)> onSummary;
};

struct SessionEnd {
    ProgramExit exit;
    std::string failure;                    // exit's reason: why the run stopped, for standard error
    std::optional<std::string> gameInPlay;  // the saved-game text of a game still in play at the end
    std::string playerName;                 // the name typed for the printout, if one was
};

// Runs the game to its end. The last screen is brought to the display.
SessionEnd runSession(Platform& platform, const StartOptions& start, const SessionHooks& hooks = {});

}  // namespace grulk
