// grulk: the dungeon game. With no option it starts a game in the terminal.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/KeptFiles.h"
#include "app/ProgramFlow.h"
#include "console/Recording.h"
#include "console/TerminalPlatform.h"
#include "console/TerminalSignals.h"
#include "core/Game.h"
#include "records/SavedGameFormat.h"

#ifndef GRULK_VERSION
#define GRULK_VERSION "0"
#endif

namespace grulk {

namespace {

constexpr const char* version = GRULK_VERSION;

// What the game's run leaves to say on standard error once the terminal is back.
struct Afterwords {
    std::vector<std::string> lines;
    void add(const std::string& line) { lines.push_back("grulk: " + line); }
    void print() const {
        for (const std::string& line : lines) std::fprintf(stderr, "%s\n", line.c_str());
    }
};

// False, with the reason on standard error, when the terminal cannot run the game.
bool openTerminal(std::optional<TerminalPlatform>& terminal) {
    try {
        terminal.emplace();
        return true;
    } catch (const TerminalError& error) {
        terminal.reset();
        std::fprintf(stderr, "%s\n", error.what());
        return false;
    }
}

// Runs the game to its end; a failure of the program itself is told in failure.
ProgramExit play(Game& game, const StartOptions& start, std::string& failure) {
    try {
        runGame(game, start);
    } catch (const ProgramExit& end) {
        return end;
    } catch (const std::exception& error) {
        failure = error.what();
    }
    return ProgramExit{1};
}

int playInTerminal(const Options& options) {
    StartOptions start;
    start.load = options.load;
    if (options.resume) {
        start.load = newestHangUpSave();
        start.removeAfterLoad = true;
        if (!start.load) {
            std::fprintf(stderr, "grulk: no game was saved at a hang-up (in %s)\n", stateFolder().c_str());
            return 1;
        }
    }
    std::FILE* recording = nullptr;
    if (options.record) {
        recording = std::fopen(options.record->c_str(), "w");
        if (recording == nullptr) {
            std::fprintf(stderr, "grulk: cannot record into %s: %s\n", options.record->c_str(), std::strerror(errno));
            return 1;
        }
    }
    std::optional<TerminalPlatform> terminal;
    if (!openTerminal(terminal)) return 1;
    start.seed = options.seed ? *options.seed : seedFromClock(terminal->clockSeconds());

    std::optional<RecordingPlatform> recorder;
    if (recording != nullptr) {
        const std::string how = start.load ? (options.resume ? "resume " : "load ") + escapeField(*start.load) : "load -";
        recorder.emplace(*terminal, recording, start.seed, version, how);
    }
    Platform& platform = recorder ? static_cast<Platform&>(*recorder) : *terminal;
    Console console(platform);
    Game game(console);
    Afterwords afterwords;
    game.onEnding = [&](Ending ending) {
        const std::string error = appendScore(dataFolder() + "/scores",
                                              scoreLine(game.state, ending, game.loaded ? std::nullopt : std::optional(start.seed)));
        if (!error.empty()) afterwords.add("the score was not kept: " + error);
    };

    std::string failure;
    const ProgramExit end = play(game, start, failure);
    if (end.hungUp && game.inPlay) {
        std::string error;
        const std::string path = saveAtHangUp(savedGameText(game.state, game.map), error);
        if (path.empty()) afterwords.add("the game in play could not be kept: " + error);
        else afterwords.add("the game in play is kept in " + path);
    }
    if (recorder) recorder->recordEnd(end);
    if (recording != nullptr) std::fclose(recording);
    console.present();
    terminal->close(end.status < 128 && failure.empty());
    if (!failure.empty()) afterwords.add(failure);
    if (const auto kept = newestHangUpSave())
        afterwords.add("a game saved at a hang-up waits in " + *kept + ": grulk --resume continues it");
    afterwords.print();
    if (end.signal != 0) dieBySignal(end.signal);
    return end.status;
}

// Keeps the recorded pace on the terminal; a key pauses, another resumes, q ends.
class TerminalReplayView : public ReplayView {
public:
    struct Quit {};
    // The viewer's terminal ended the replay (a signal, a hang-up): not the game's own end.
    struct Ended {
        ProgramExit end;
    };
    TerminalReplayView(TerminalPlatform& terminal, double speed) : terminal_(terminal), speed_(speed) {}
    void present(const Grid& grid) override { terminal_.present(grid); }
    void waitUntil(double recordedSeconds) override {
        try {
            pace(recordedSeconds);
        } catch (const ProgramExit& end) {
            throw Ended{end};
        }
    }

private:
    void pace(double recordedSeconds) {
        for (;;) {
            const double left = recordedSeconds / speed_ - (now() - start_);
            if (left <= 0) return;
            const auto key = terminal_.readKey(left);
            if (!key) return;
            if (*key == "q" || *key == "Q") throw Quit{};
            const double paused = now();
            const auto resume = terminal_.readKey(std::nullopt);
            if (resume && (*resume == "q" || *resume == "Q")) throw Quit{};
            start_ += now() - paused;
        }
    }

    static double now() {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    TerminalPlatform& terminal_;
    double speed_;
    double start_ = now();
};

// Replays the recording into the view; what to say when it could not.
int replayInto(std::FILE* in, ReplayView& view, std::string& message) {
    try {
        ReplayPlatform replay(in, view);
        Console console(replay);
        Game game(console);
        StartOptions start{replay.recordedSeed(), replay.recordedLoad(), replay.recordedResume()};
        std::string failure;
        const ProgramExit end = play(game, start, failure);
        console.present();  // the last screen, as the terminal keeps it
        if (!failure.empty()) {
            message = failure;
            return 1;
        }
        replay.finish(end);
        return 0;
    } catch (const ReplayError& error) {
        message = "the replay stopped: " + error.message;
        return 1;
    } catch (const ReplayCutShort&) {
        message = "the recording ends here, before the game did (it was cut short)";
        return 0;
    }
}

int replay(const Options& options) {
    std::FILE* in = std::fopen(options.replay->c_str(), "r");
    if (in == nullptr) {
        std::fprintf(stderr, "grulk: cannot read %s: %s\n", options.replay->c_str(), std::strerror(errno));
        return 1;
    }
    std::string message;
    int status = 0;
    if (options.screens) {
        ScreenWriter writer(stdout);
        status = replayInto(in, writer, message);
    } else {
        std::optional<TerminalPlatform> terminal;
        if (!openTerminal(terminal)) return 1;
        TerminalReplayView view(*terminal, options.speed);
        std::optional<ProgramExit> signal;
        try {
            status = replayInto(in, view, message);
        } catch (const TerminalReplayView::Quit&) {
        } catch (const TerminalReplayView::Ended& ended) {
            signal = ended.end;
        }
        terminal->close(!signal);
        if (signal && signal->signal != 0) dieBySignal(signal->signal);
        if (signal) return signal->status;
    }
    std::fclose(in);
    if (!message.empty()) std::fprintf(stderr, "grulk: %s\n", message.c_str());
    return status;
}

}  // namespace

}  // namespace grulk

int main(int argc, char** argv) {
    using namespace grulk;
    const auto parsed = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        std::fprintf(stderr, "grulk: %s\n%s", error->message.c_str(), usageText().c_str());
        return 2;
    }
    const Options& options = std::get<Options>(parsed);
    if (options.help) {
        std::fputs(usageText().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("grulk %s\n", version);
        return 0;
    }
    if (options.scores) {
        std::fputs(bestScores(dataFolder() + "/scores").c_str(), stdout);
        return 0;
    }
    if (options.replay) return replay(options);
    return playInTerminal(options);
}
