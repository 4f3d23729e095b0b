#include "session/Replay.h"

#include "session/Session.h"

namespace grulk {

ReplayOutcome replayRecording(std::FILE* in, ReplayView& view,
                              const std::function<void(const std::string&, const std::string&)>& onSave,
                              const SessionHooks& hooks) {
    const auto start = readRecordingHeader(in);
    if (!start) return {1, replayStopped(start.error())};
    ReplayPlatform replay(in, view, *start);
    replay.onSave = onSave;
    const SessionEnd end = runSession(replay, *start, hooks);
    // The replay stopped, or its recording ended before the game did.
    if (!end.failure.empty()) return {end.exit.status, end.failure};
    if (const auto finished = replay.finish(end.exit); !finished) return {1, replayStopped(finished.error())};
    return {};
}

}  // namespace grulk
