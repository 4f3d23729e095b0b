// grulk in a browser tab. The page starts it with the options the table of
// session/CommandLine.cpp gives the browser program: none for a new game
// seeded from the clock, --seed N, --continue (the game that was in play
// when the tab closed), --replay NAME (the recording the page holds, its
// replayText, as fast as it goes) and --watch with --replay (at the pace the
// page sets, its replayWait).
// While a game is in play, it is kept in the browser at every command turn.
// Every game is recorded; when it ends the page gets its score line and its
// recording, in the format grulk --replay reads.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/FileErrors.h"
#include "console/JsonText.h"
#include "console/Keys.h"
#include "console/NumberFormat.h"
#include "console/UniqueFile.h"
#include "core/SavedGameFormat.h"
#include "platforms/web/PageProtocol.h"
#include "platforms/web/WebPlatform.h"
#include "recording/Recording.h"
#include "records/SavedGame.h"
#include "session/CommandLine.h"
#include "session/KeptGames.h"
#include "session/ProgramFlow.h"
#include "session/Replay.h"
#include "session/ScoreLine.h"
#include "session/Session.h"
#include "views/Positions.h"

namespace grulk {

namespace {

// What the page must know of the game: the names of keys without a
// character it may send (F5, F11 and F12 stay the browser's), the game in
// play's name, the limits, the error texts and the message area.
std::string pageConstants() {
    std::string keyNames;
    for (const NamedKey& key : namedKeys) {
        if (key.name == "F5" || key.name == "F11" || key.name == "F12") continue;
        keyNames += (keyNames.empty() ? "" : ",") + jsonString(key.name);
    }
    using namespace fileErrors;
    const auto number = [](int value) { return std::to_string(value); };
    return "{\"keyNames\":[" + keyNames + "],\"inPlayName\":" + jsonString(WebPlatform::gameInPlay) +
           ",\"savedGameLimit\":" + std::to_string(savedGameLimit) +
           ",\"errors\":{\"notFound\":" + jsonString(fileNotFound) + ",\"access\":" + jsonString(accessError) +
           ",\"diskFull\":" + jsonString(diskFull) + "},\"messageArea\":{\"top\":" + number(messageTop) +
           ",\"bottom\":" + number(messageBottom) + ",\"left\":" + number(messageLeft) +
           ",\"width\":" + number(messageWidth) + "}}";
}

}  // namespace

// The games ranked, and those whose recordings stay, in the game's one
// ranking.
std::string keptGamesJson(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    const RankedLines ranked = rankScoreLines(lines);
    std::string order;
    for (const std::size_t played : ranked.ranked) order += (order.empty() ? "" : ",") + std::to_string(played);
    std::string kept;
    for (std::size_t played = 0; played < lines.size(); ++played)
        if (ranked.keepsRecording[played]) kept += (kept.empty() ? "" : ",") + std::to_string(played);
    return "{\"header\":" + jsonString(scoresHeader) + ",\"ranked\":[" + order + "],\"kept\":[" + kept + "]}";
}

namespace {

// Shows the replay in the page and keeps its screens as the terminal build
// writes them; when watched, at the pace the page sets.
class PageReplayView : public ReplayView {
public:
    PageReplayView(std::FILE* screens, bool watching) : writer_(screens), watching_(watching) {}
    void present(const Grid& grid) override {
        showInPage(grid);
        writer_.present(grid);
    }
    void waitUntil(double recordedSeconds) override {
        if (watching_) jsReplayWait(recordedSeconds);
    }

private:
    ScreenWriter writer_;
    bool watching_;
};

int replayInPage(bool watching) {
    char* text = jsReplayText();
    char* screens = nullptr;
    std::size_t size = 0;
    ReplayOutcome outcome{1, "no recording"};
    {
        const UniqueFile out(open_memstream(&screens, &size));
        const UniqueFile in(fmemopen(text, std::strlen(text), "r"));
        if (in) {
            PageReplayView view(out.get(), watching);
            outcome = replayRecording(in.get(), view, [](const std::string& name, const std::string& bytes) {
                jsReplaySaved(name.c_str(), bytes.data(), static_cast<int>(bytes.size()));
            });
        }
    }
    std::free(text);
    jsReplayed(screens, outcome.message.c_str());
    std::free(screens);
    return outcome.message.empty() ? 0 : 1;
}

int playInPage(const Options& options, bool continuing) {
    WebPlatform page;
    StartOptions start;
    start.seed = options.seed ? *options.seed : seedFromClock(page.clockSeconds());
    if (continuing) start.load = WebPlatform::gameInPlay;
    else page.tell("seed", std::to_string(start.seed));
    // Every game is recorded, for the best games the page keeps; the page's
    // own copy of the game in play goes to it directly, unrecorded.
    char* recorded = nullptr;
    std::size_t recordedSize = 0;
    UniqueFile recording(open_memstream(&recorded, &recordedSize));
    RecordingPlatform recorder(page, recording.get(), start);
    // The hooks only compute: a wait for the page may not run under them.
    SessionHooks hooks;
    hooks.onTurn = [&](const Game& game) { page.keepAtNextScreen(savedGameText(game.state, game.map)); };
    hooks.onEnding = [&](const GameState& state, Ending ending, std::optional<std::uint32_t> seed) {
        page.forgetAtNextScreen();
        page.tell("score", scoreLine(state, ending, seed));
    };
    const SessionEnd end = runSession(recorder, start, hooks);
    recorder.recordEnd(end.exit);
    recording.reset();
    page.tell("recording", std::string(recorded == nullptr ? "" : recorded, recordedSize));
    std::free(recorded);
    jsEnded(end.exit.status, end.failure.c_str());
    return end.exit.status;
}

}  // namespace

}  // namespace grulk

int main(int argc, char** argv) {
    using namespace grulk;
    WebPlatform::handOverConstants(pageConstants());
    const auto parsed = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc), Program::browser);
    if (!parsed) {
        jsEnded(2, parsed.error().c_str());
        return 2;
    }
    const Options& options = *parsed;
    if (options.replay) return replayInPage(options.atPagePace);
    return playInPage(options, options.continueInPlay);
}
