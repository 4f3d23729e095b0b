// A recorded game shown again: the one replay driver of the terminal and the page.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "recording/Recording.h"
#include "session/Session.h"

namespace grulk {

struct ReplayOutcome {
    int status = 0;
    std::string message;  // what to tell the viewer; empty when the game ended as recorded
};

// Replays the recording into the view; onSave hears of every file the game
// saves, and the hooks hear what any run of the game tells.
ReplayOutcome replayRecording(std::FILE* in, ReplayView& view,
                              const std::function<void(const std::string&, const std::string&)>& onSave = {},
                              const SessionHooks& hooks = {});

}  // namespace grulk
