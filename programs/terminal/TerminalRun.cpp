#include "programs/terminal/TerminalRun.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "console/Cp437.h"
#include "console/NumberFormat.h"
#include "console/UniqueFile.h"
#include "platforms/terminal/DiskFiles.h"
#include "platforms/terminal/TerminalPlatform.h"
#include "platforms/terminal/TerminalSignals.h"
#include "programs/terminal/HangupSaves.h"
#include "programs/terminal/KeptFolders.h"
#include "programs/terminal/ScoreFile.h"
#include "programs/terminal/SpeechFile.h"
#include "recording/Asciicast.h"
#include "recording/Recording.h"
#include "records/Endings.h"
#include "session/ProgramFlow.h"
#include "session/Replay.h"
#include "session/Session.h"

namespace grulk {

namespace {

// What the game's run leaves to say on standard error once the terminal is back.
struct Afterwords {
    std::vector<std::string> lines;
    void add(const std::string& line) { lines.push_back("grulk: " + line); }
    void print() const {
        for (const std::string& line : lines) std::fprintf(stderr, "%s\n", printableText(line).c_str());
    }
};

// False, with the reason on standard error, when the terminal cannot run the game.
bool openTerminal(std::optional<TerminalPlatform>& terminal) {
    terminal.emplace();
    const auto started = terminal->start();
    if (started) return true;
    terminal.reset();
    // The texts name TERM's value and the like, from outside.
    std::fprintf(stderr, "%s\n", printableText(started.error()).c_str());
    return false;
}

// Keeps the recorded pace on the terminal; a key pauses, another resumes, q
// ends. The viewer's end (q, a signal, a hang-up) is thrown as a ProgramExit,
// which ends the replayed game's session, and kept: it is the viewer's, not
// the game's own end, so the replay's verdict on the ending is not asked.
class TerminalReplayView : public ReplayView {
public:
    TerminalReplayView(TerminalPlatform& terminal, double speed) : terminal_(terminal), speed_(speed) {}
    void present(const Grid& grid) override { terminal_.present(grid); }
    void waitUntil(double recordedSeconds) override {
        if (viewerEnd_) throw *viewerEnd_;
        try {
            pace(recordedSeconds);
        } catch (const ProgramExit& end) {
            viewerEnd_ = end;
            throw;
        }
    }
    // How the viewer ended the replay; quitting is status 0 without a signal.
    const std::optional<ProgramExit>& viewerEnd() const { return viewerEnd_; }

private:
    void pace(double recordedSeconds) {
        for (;;) {
            const double left = recordedSeconds / speed_ - (now() - start_);
            if (left <= 0) return;
            const auto key = terminal_.readKey(left);
            // A hang-up or SIGTERM ends the replay as Ctrl-C does.
            if (const auto& end = terminal_.pendingEnd()) throw *end;
            if (!key) return;
            if (*key == "q" || *key == "Q") throw ProgramExit{0};
            const double paused = now();
            const auto resume = terminal_.readKey(std::nullopt);
            if (resume && (*resume == "q" || *resume == "Q")) throw ProgramExit{0};
            start_ += now() - paused;
        }
    }

    static double now() {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    TerminalPlatform& terminal_;
    double speed_;
    double start_ = now();
    std::optional<ProgramExit> viewerEnd_;
};

// The game the player asked to start with: --load's, or the newest hang-up
// save that loads. False, with what to say, when --resume finds none.
bool chooseStart(const Options& options, StartOptions& start, Descriptor& claim) {
    start.load = options.load;
    if (!options.resume) return true;
    std::vector<std::string> damaged;
    start.load = newestLoadableHangUpSave(damaged);
    start.removeAfterLoad = true;
    for (const std::string& path : damaged)
        std::fprintf(stderr, "grulk: %s\n",
                     printableText("a damaged game saved at a hang-up is kept aside as " + path).c_str());
    if (start.load) {
        // Two --resume at once: the first to claim the game continues it.
        auto claimed =
            claimFile(*start.load, "the game saved at a hang-up in " + *start.load + " is being continued elsewhere");
        if (claimed) claim = std::move(*claimed);
        else std::fprintf(stderr, "grulk: %s\n", printableText(claimed.error()).c_str());
        return claimed.ok();
    }
    std::fprintf(stderr, "grulk: %s\n",
                 printableText("no game saved at a hang-up loads (in " + stateFolder() + ")").c_str());
    return false;
}

// The recording --record names, checked and opened before the terminal;
// false, with the status in status, when it may not be or cannot be.
bool openRecording(const Options& options, const StartOptions& start, std::optional<StreamFile>& recording,
                   int& status) {
    if (!options.record) return true;
    const auto say = [&](const std::string& text, int code) {
        std::fprintf(stderr, "grulk: %s\n", printableText(text).c_str());
        status = code;
        return false;
    };
    if (const auto allowed = mayRecordInto(*options.record, start.load); !allowed) return say(allowed.error(), 2);
    auto opened = StreamFile::openRecording(*options.record, start.load);
    if (!opened) return say(opened.error(), 1);
    recording.emplace(std::move(*opened));
    return true;
}

// Why the speech file may not be written, before the terminal; false, with
// the status in status, when it may not.
bool openSpeech(const Options& options, const StartOptions& start, SpeechFile& speech, int& status) {
    if (!options.speak) return true;
    std::vector<std::string> gameFiles;
    if (start.load) gameFiles.push_back(*start.load);
    if (options.record) gameFiles.push_back(*options.record);
    const auto say = [&](const std::string& text, int code) {
        std::fprintf(stderr, "grulk: %s\n", printableText(text).c_str());
        status = code;
        return false;
    };
    if (const auto allowed = maySpeakInto(*options.speak, gameFiles); !allowed)
        return say("will not speak into " + *options.speak + ": " + allowed.error(), 2);
    if (const auto opened = speech.open(*options.speak); !opened)
        return say("cannot speak into " + *options.speak + ": " + opened.error(), 1);
    return true;
}

// A game that ends is scored, and its recording kept beside the score file
// (the recording is held in memory until the game is over).
class KeptGame {
public:
    KeptGame() : stream_(open_memstream(&bytes_, &size_)) {}
    KeptGame(const KeptGame&) = delete;
    KeptGame& operator=(const KeptGame&) = delete;
    ~KeptGame() {
        stream_.reset();
        std::free(bytes_);
    }
    std::FILE* stream() const { return stream_.get(); }

    // The score line, naming the recording to be kept.
    void score(const GameState& state, Ending ending, std::optional<std::uint32_t> seed) {
        scored_ = true;
        score_ = finalScoreValue(state);
        const auto path = scoreFilePath();
        if (!path) {
            result_.error = "there is no home folder to keep it in";
            return;
        }
        const std::string folder = keptGamesFolder(*path);
        std::string name = "-";
        if (makeFolder(folder).empty()) {
            name = "game-" + std::to_string(std::time(nullptr)) + "-" + std::to_string(getpid()) + ".rec";
            recordingPath_ = folder + "/" + name;
        }
        result_ = keepScore(*path, scoreLine(state, ending, seed, name), folder);
        if (!result_.error.empty()) recordingPath_.clear();
    }

    // After the game: the recording written, and the player's place told.
    void tell(Afterwords& afterwords, const std::string& command) {
        if (!scored_) return;
        std::string failure;
        if (!recordingPath_.empty()) {
            stream_.reset();  // the bytes are complete now
            failure = createFileOnDisk(recordingPath_, std::string(bytes_ == nullptr ? "" : bytes_, size_));
        }
        if (!result_.error.empty()) {
            afterwords.add("no score kept: " + result_.error + ".");
            return;
        }
        const std::string place = std::to_string(result_.place);
        std::string line = "this game scored " + bareNumber(score_) + ", place " + place + " of " +
                           std::to_string(result_.games) + " kept games. " + command + " --scores lists them";
        if (!recordingPath_.empty() && failure.empty()) line += "; " + command + " --watch " + place + " replays it";
        afterwords.add(line + ".");
        if (!failure.empty()) afterwords.add("the game's recording was not kept: " + recordingPath_ + ": " + failure);
    }

private:
    char* bytes_ = nullptr;
    std::size_t size_ = 0;
    UniqueFile stream_;
    bool scored_ = false;
    float score_ = 0;
    KeptScore result_;
    std::string recordingPath_;
};

}  // namespace

int playInTerminal(const Options& options) {
    StartOptions start;
    Descriptor claim;  // held until the end: no other --resume takes the same game
    if (!chooseStart(options, start, claim)) return 1;
    std::optional<StreamFile> recording;
    if (int status = 0; !openRecording(options, start, recording, status)) return status;
    SpeechFile speech;
    if (int status = 0; !openSpeech(options, start, speech, status)) return status;
    std::optional<TerminalPlatform> terminal;
    if (!openTerminal(terminal)) return 1;
    start.seed = options.seed ? *options.seed : seedFromClock(terminal->clockSeconds());

    // Every game is recorded in memory too, to be kept with its score.
    KeptGame scored;
    RecordingPlatform keeper(*terminal, scored.stream(), start);
    std::optional<RecordingPlatform> recorder;
    if (recording) {
        recording->begin();
        recorder.emplace(keeper, recording->stream(), start);
    }
    Platform& platform = recorder ? static_cast<Platform&>(*recorder) : keeper;
    Afterwords afterwords;
    SessionHooks hooks;
    hooks.onEnding = [&](const GameState& state, Ending ending, std::optional<std::uint32_t> seed) {
        scored.score(state, ending, seed);
    };
    if (speech.isOpen()) hooks.onSummary = [&](const std::string& line) { speech.say(line); };

    const SessionEnd end = runSession(platform, start, hooks);
    if (end.exit.hungUp && end.gameInPlay) {
        std::string error;
        const std::string path = saveAtHangUp(*end.gameInPlay, error);
        if (path.empty()) afterwords.add("the game in play could not be kept: " + error);
        else afterwords.add("the game in play is kept in " + path);
    }
    int status = end.exit.status;
    keeper.recordEnd(end.exit);
    scored.tell(afterwords, options.invokedAs);
    if (recorder) {
        recorder->recordEnd(end.exit);
        if (const std::string error = recording->finish(); !error.empty()) {
            afterwords.add("the recording is not whole: " + error);
            if (status == 0) status = 1;
        }
    }
    terminal->close(end.exit.status < 128 && end.failure.empty());
    if (!end.failure.empty()) afterwords.add(end.failure);
    if (const std::string lost = speech.failure(); !lost.empty()) afterwords.add(lost);
    std::vector<std::string> damaged;
    if (const auto kept = newestLoadableHangUpSave(damaged))
        afterwords.add("a game saved at a hang-up waits in " + *kept + ": " + options.invokedAs +
                       " --resume continues it");
    for (const std::string& path : damaged)
        afterwords.add("a damaged game saved at a hang-up is kept aside as " + path);
    afterwords.print();
    if (end.exit.signal != 0) dieBySignal(end.exit.signal);
    return status;
}

int replayInTerminal(const Options& options) {
    std::string problem;
    // A kept game (--watch) is a file the player did not name: a regular file only.
    const UniqueFile in = openForReading(*options.replay, problem, !options.watch);
    if (!in) {
        std::fprintf(stderr, "grulk: cannot replay %s\n", printableText(problem).c_str());
        return 1;
    }
    ReplayOutcome outcome;
    if (options.screens) {
        ScreenWriter writer(stdout);
        outcome = replayRecording(in.get(), writer);
    } else if (options.asciicast) {
        AsciicastWriter writer(stdout);
        outcome = replayRecording(in.get(), writer);
    } else {
        std::optional<TerminalPlatform> terminal;
        if (!openTerminal(terminal)) return 1;
        TerminalReplayView view(*terminal, options.speed);
        outcome = replayRecording(in.get(), view);
        const std::optional<ProgramExit> viewerEnd = view.viewerEnd();
        const bool quit = viewerEnd && viewerEnd->status == 0;
        terminal->close(!viewerEnd || quit);
        if (quit) return 0;
        if (viewerEnd && viewerEnd->signal != 0) dieBySignal(viewerEnd->signal);
        if (viewerEnd) return viewerEnd->status;
    }
    if (!outcome.message.empty()) std::fprintf(stderr, "grulk: %s\n", printableText(outcome.message).c_str());
    return outcome.status;
}

}  // namespace grulk
