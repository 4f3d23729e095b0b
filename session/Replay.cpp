#include "session/Replay.h"

#include <optional>

#include "session/Session.h"

namespace grulk {

ReplayOutcome replayRecording(std::FILE* in, ReplayView& view,
                              const std::function<void(const std::string&, const std::string&)>& onSave,
                              const SessionHooks& hooks) {
    const auto start = readRecordingHeader(in);
    if (!start) return {1, replayStopped(start.error())};
    ReplayPlatform replay(in, view, *start);
    replay.onSave = onSave;
    bool ended = false;
    SessionHooks heard = hooks;
    heard.onEnding = [&](const GameState& state, Ending ending, std::optional<std::uint32_t> seed) {
        ended = true;
        if (hooks.onEnding) hooks.onEnding(state, ending, seed);
    };
    const SessionEnd end = runSession(replay, *start, heard);
    // A shared board keeps a game only up to its ending screen: once the
    // ending was shown, the game is whole, not cut short.
    if (ended && end.failure == replayCutShort) return {};
    // The replay stopped, or its recording ended before the game did.
    if (!end.failure.empty()) return {end.exit.status, end.failure};
    if (const auto finished = replay.finish(end.exit); !finished) return {1, replayStopped(finished.error())};
    return {};
}

}  // namespace grulk
