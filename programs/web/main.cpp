// grulk in a browser tab. The page starts it with the options the table of
// session/CommandLine.cpp gives the browser program: none for a new game
// seeded from the clock, --seed N, --continue (the game that was in play
// when the tab closed), --replay NAME (the recording the page holds, its
// replayText, as fast as it goes) and --watch with --replay (at the pace the
// page sets, its replayWait).
// While a game is in play, it is kept in the browser at every command turn:
// its recording so far and its saved-game text. --continue replays the kept
// recording (so that a game stays the game of its seed under a new version)
// and plays on from where it ends; only when this version cannot replay it
// does the game continue from the saved-game text, and the page says so.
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

// The check of a load, on bytes the page holds: the records it fills are
// thrown away.
std::string savedGameProblem(const std::string& bytes) {
    GameState state;
    LevelMap map;
    return readSavedGameText(bytes, state, map);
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

class SilentView : public ReplayView {
public:
    void present(const Grid&) override {}
    void waitUntil(double) override {}
};

// A kept game resumed: its recording fed back through the game's calls until
// it ends, then the page's keys, clock and files; one generator throughout.
// The screen shows once the recording is used up.
class ResumePlatform : public Platform {
public:
    ResumePlatform(WebPlatform& page, std::FILE* recording, const StartOptions& recorded, int events)
        : page_(page), replay_(recording, view_, recorded), left_(events) {}

    bool replaying() const { return left_ > 0; }
    // The recording asked for what this version's game does not: a replayed
    // call ended by the ProgramExit that says so.
    bool diverged() const { return inCall_; }

    void present(const Grid& grid) override {
        if (replaying()) shown_ = grid;
        else page_.present(grid);
    }
    std::optional<Key> readKey(std::optional<double> seconds) override {
        if (!replaying()) return page_.readKey(seconds);
        begin();
        const std::optional<Key> key = replay_.readKey(seconds);
        end();
        return key;
    }
    void dropTypedAhead() override {
        if (!replaying()) return page_.dropTypedAhead();
        begin();
        replay_.dropTypedAhead();
        end();
    }
    void bell() override {
        if (!replaying()) page_.bell();
    }
    double clockSeconds() override {
        if (!replaying()) return page_.clockSeconds();
        begin();
        const double seconds = replay_.clockSeconds();
        end();
        return seconds;
    }
    void seedRandom(std::uint32_t seed) override { page_.seedRandom(seed); }
    float randomUniform() override { return page_.randomUniform(); }
    Result<void> printLine(const std::string& line) override {
        if (!replaying()) return page_.printLine(line);
        begin();
        Result<void> answer = replay_.printLine(line);
        end();
        return answer;
    }
    Result<FileBytes> readFile(const std::string& name, std::size_t limit) override {
        if (!replaying()) return page_.readFile(name, limit);
        begin();
        Result<FileBytes> file = replay_.readFile(name, limit);
        end();
        return file;
    }
    Result<void> replaceFile(const std::string& name, const std::string& bytes) override {
        if (!replaying()) return page_.replaceFile(name, bytes);
        begin();
        Result<void> answer = replay_.replaceFile(name, bytes);
        end();
        return answer;
    }
    Result<void> removeFile(const std::string& name) override {
        if (!replaying()) return page_.removeFile(name);
        begin();
        Result<void> answer = replay_.removeFile(name);
        end();
        return answer;
    }
    void notify(const Event& event) override { page_.notify(event); }

private:
    void begin() {
        --left_;
        inCall_ = true;
    }
    // One event of the recording used: the screen shown when it was the last.
    void end() {
        inCall_ = false;
        if (!replaying() && shown_) page_.present(*shown_);
    }

    WebPlatform& page_;
    SilentView view_;
    ReplayPlatform replay_;
    int left_;
    bool inCall_ = false;
    std::optional<Grid> shown_;
};

// The events of a recording (the lines after its header, but its end).
int eventsIn(const std::string& recording) {
    int lines = 0;
    std::size_t start = 0;
    for (int header = 0; header < 4 && start < recording.size(); ++header)
        start = std::min(recording.find('\n', start), recording.size()) + 1;
    while (start < recording.size()) {
        const std::size_t end = std::min(recording.find('\n', start), recording.size());
        const std::string_view line(recording.data() + start, end - start);
        const std::size_t kind = line.find(' ');
        if (!line.empty() && (kind == std::string_view::npos || line.substr(kind + 1, 4) != "end ")) ++lines;
        start = end + 1;
    }
    return lines;
}

// Runs a game over the page (or a kept game resumed in it), recorded for the
// best games the page keeps, and kept in the page at every turn; tells the
// page its end. nullopt when the kept game's recording could not be replayed.
std::optional<int> playRecorded(WebPlatform& page, Platform& game, const StartOptions& start,
                                const ResumePlatform* resume) {
    char* recorded = nullptr;
    std::size_t recordedSize = 0;
    UniqueFile recording(open_memstream(&recorded, &recordedSize));
    RecordingPlatform recorder(game, recording.get(), start);
    // The hooks only compute: a wait for the page may not run under them.
    SessionHooks hooks;
    hooks.onTurn = [&](const Game& played) {
        if (resume != nullptr && resume->replaying()) return;
        std::fflush(recording.get());
        page.keepAtNextScreen(std::string(recorded == nullptr ? "" : recorded, recordedSize),
                              savedGameText(played.state, played.map));
    };
    hooks.onEnding = [&](const GameState& state, Ending ending, std::optional<std::uint32_t> seed) {
        page.forgetAtNextScreen();
        page.tell("score", scoreLine(state, ending, seed));
    };
    const SessionEnd end = runSession(recorder, start, hooks);
    if (resume != nullptr && resume->diverged()) {
        recording.reset();
        std::free(recorded);
        return std::nullopt;
    }
    recorder.recordEnd(end.exit);
    recording.reset();
    page.tell("recording", std::string(recorded == nullptr ? "" : recorded, recordedSize));
    std::free(recorded);
    jsEnded(end.exit.status, end.failure.c_str());
    return end.exit.status;
}

std::string takenText(char* text) {
    std::string result = text;
    std::free(text);
    return result;
}

// The kept game by its recording; nullopt when the page gave none or this
// version cannot replay it (the page is told so).
std::optional<int> resumeInPage(WebPlatform& page) {
    std::string kept = takenText(jsReplayText());
    if (kept.empty()) return std::nullopt;
    const UniqueFile in(fmemopen(kept.data(), kept.size(), "r"));
    const Result<StartOptions> recorded = in ? readRecordingHeader(in.get()) : Result<StartOptions>(Failure{""});
    std::optional<int> status;
    if (recorded) {
        if (!recorded->load) page.tell("seed", std::to_string(recorded->seed));
        ResumePlatform resumed(page, in.get(), *recorded, eventsIn(kept));
        status = playRecorded(page, resumed, *recorded, &resumed);
    }
    if (!status) page.tell("resumed-from-text", "");
    return status;
}

int playInPage(const Options& options, bool continuing) {
    WebPlatform page;
    if (continuing) {
        if (const std::optional<int> status = resumeInPage(page)) return *status;
    }
    StartOptions start;
    start.seed = options.seed ? *options.seed : seedFromClock(page.clockSeconds());
    if (continuing) start.load = WebPlatform::gameInPlay;
    else page.tell("seed", std::to_string(start.seed));
    return *playRecorded(page, page, start, nullptr);
}

}  // namespace

}  // namespace grulk

int main(int argc, char** argv) {
    using namespace grulk;
    WebPlatform::handOverConstants(pageConstants());
    const auto parsed = parseBrowserArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed) {
        jsEnded(2, parsed.error().c_str());
        return 2;
    }
    const Options& options = *parsed;
    if (options.replay) return replayInPage(options.atPagePace);
    return playInPage(options, options.continueInPlay);
}
