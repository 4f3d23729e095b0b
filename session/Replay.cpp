#include "session/Replay.h"

#include "session/Session.h"

namespace grulk {

ReplayOutcome replayRecording(std::FILE* in, ReplayView& view,
                              const std::function<void(const std::string&, const std::string&)>& onSave,
                              const SessionHooks& hooks) {
    try {
        ReplayPlatform replay(in, view);
        replay.onSave = onSave;
        const SessionEnd end = runSession(replay, replay.recordedStart(), hooks);
        if (!end.failure.empty()) return {1, end.failure};
        replay.finish(end.exit);
        return {};
    } catch (const ReplayError& error) {
        return {1, "the replay stopped: " + error.message};
    } catch (const ReplayCutShort&) {
        return {0, "the recording ends here, before the game did (it was cut short)"};
    }
}

}  // namespace grulk
