#include "programs/terminal/TerminalRun.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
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
#include "programs/terminal/KeptStore.h"
#include "programs/terminal/Messages.h"
#include "programs/terminal/SpeechFile.h"
#include "recording/Asciicast.h"
#include "recording/Recording.h"
#include "records/Endings.h"
#include "session/ProgramFlow.h"
#include "session/Replay.h"
#include "session/ScoreLine.h"
#include "session/Session.h"

namespace grulk {

namespace {

// What the game's run leaves to say on standard error once the terminal is back.
struct Afterwords {
    std::vector<std::string> lines;
    void add(const std::string& line) { lines.push_back(line); }
    void print() const {
        for (const std::string& line : lines) sayMessage(line);
    }
};

// False, with the reason on standard error, when the terminal cannot run the game.
bool openTerminal(std::optional<TerminalPlatform>& terminal) {
    terminal.emplace();
    const auto started = terminal->start();
    if (started) return true;
    terminal.reset();
    // The texts name TERM's value and the like, from outside.
    sayLine(started.error());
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
        sayLine("a game saved at a hang-up is damaged; it is kept aside as " + path + ".");
    if (start.load) {
        // Two --resume at once: the first to claim the game continues it.
        auto claimed =
            claimFile(*start.load, "the game saved at a hang-up in " + *start.load + " is being continued elsewhere.");
        if (claimed) claim = std::move(*claimed);
        else sayLine(claimed.error());
        return claimed.ok();
    }
    sayMessage("there is no game saved at a hang-up to continue in " + stateFolder() + ".");
    return false;
}

// The recording --record names, checked and opened before the terminal;
// false, with the status in status, when it may not be or cannot be.
bool openRecording(const Options& options, const StartOptions& start, std::optional<StreamFile>& recording,
                   int& status) {
    if (!options.record) return true;
    const auto say = [&](const std::string& text, int code) {
        sayLine(text);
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
        sayLine(text);
        status = code;
        return false;
    };
    if (const auto allowed = maySpeakInto(*options.speak, gameFiles); !allowed)
        return say("will not speak into " + *options.speak + ": " + allowed.error(), 2);
    if (const auto opened = speech.open(*options.speak); !opened)
        return say("cannot speak into " + *options.speak + ": " + opened.error(), 1);
    return true;
}

// A game that ends is kept in the store of kept games at its ending, with
// its recording so far (held in memory), so that a game killed at the
// printout's question is kept; once the program is done with it, the kept
// game gets its name and its whole recording.
class GameToKeep {
public:
    GameToKeep() : stream_(open_memstream(&bytes_, &size_)), streamError_(stream_ ? 0 : errno) {}
    GameToKeep(const GameToKeep&) = delete;
    GameToKeep& operator=(const GameToKeep&) = delete;
    ~GameToKeep() {
        stream_.reset();
        std::free(bytes_);
    }
    std::FILE* stream() const { return stream_.get(); }

    // The game ends: kept now, under the name it has so far.
    void keepAtEnding(const GameState& state, Ending ending, std::optional<std::uint32_t> seed,
                      const std::string& name) {
        line_ = scoreLine(state, ending, seed);
        score_ = finalScoreValue(state);
        place_ = keptGamesPlace();
        if (!place_) return;
        kept_ = keepGame(*place_, *line_, name, recordingSoFar(), notes_);
    }

    // After the game: the kept game completed, and the player's place told.
    void finish(Afterwords& afterwords, const std::string& name, const std::string& command) {
        if (!line_) return;
        const std::optional<std::string> recording = recordingSoFar();
        stream_.reset();
        for (const std::string& note : notes_) afterwords.add(note);
        if (!place_) {
            afterwords.add("no score kept: there is no home folder to keep it in.");
            return;
        }
        if (!*kept_) {
            afterwords.add("no score kept: " + kept_->error() + ".");
            return;
        }
        const KeptPlace& kept = **kept_;
        const auto completed = completeGame(*place_, kept, *line_, name, recording);
        for (const std::string& words : placeWords(bareNumber(score_), kept.place, kept.games, command, keptRecording_))
            afterwords.add(words);
        if (!keptRecording_)
            afterwords.add(std::string("the game's recording was not kept: ") + std::strerror(streamError_));
        else if (!completed)
            afterwords.add("the game is kept as it ended, without its name or what followed: " + completed.error());
    }

private:
    // The bytes recorded so far; nullopt (the error kept) when they cannot be had.
    std::optional<std::string> recordingSoFar() {
        if (!stream_ || streamError_ != 0) return std::nullopt;
        if (std::fflush(stream_.get()) != 0) {
            streamError_ = errno;
            return std::nullopt;
        }
        keptRecording_ = true;
        return std::string(bytes_ == nullptr ? "" : bytes_, size_);
    }

    char* bytes_ = nullptr;
    std::size_t size_ = 0;
    UniqueFile stream_;
    int streamError_ = 0;
    bool keptRecording_ = false;
    std::optional<std::string> line_;
    float score_ = 0;
    std::optional<StorePlace> place_;
    std::optional<Result<KeptPlace>> kept_;
    std::vector<std::string> notes_;
};

// Where the printout went: the file in the folder the game started in.
std::string printoutPath() {
    std::vector<char> folder(4096);
    if (getcwd(folder.data(), folder.size()) == nullptr) return TerminalPlatform::printoutFile;
    return std::string(folder.data()) + "/" + TerminalPlatform::printoutFile;
}

// The name a kept game goes by: the printout's, else --name's, else the login name.
std::string keptName(const std::string& printoutName, const Options& options) {
    if (printoutName.find_first_not_of(' ') != std::string::npos) return printoutName;
    if (options.name) return *options.name;
    return loginName();
}

int replay(const Options& options, std::FILE* in) {
    ReplayOutcome outcome;
    if (options.screens) {
        ScreenWriter writer(stdout);
        outcome = replayRecording(in, writer);
    } else if (options.asciicast) {
        AsciicastWriter writer(stdout);
        outcome = replayRecording(in, writer);
    } else {
        std::optional<TerminalPlatform> terminal;
        if (!openTerminal(terminal)) return 1;
        TerminalReplayView view(*terminal, options.speed);
        outcome = replayRecording(in, view);
        const std::optional<ProgramExit> viewerEnd = view.viewerEnd();
        const bool quit = viewerEnd && viewerEnd->status == 0;
        terminal->close(!viewerEnd || quit || viewerEnd->signal == SIGINT);
        if (quit) return 0;
        if (viewerEnd && viewerEnd->signal != 0) dieBySignal(viewerEnd->signal);
        if (viewerEnd) return viewerEnd->status;
    }
    if (!outcome.message.empty()) sayLine(outcome.message);
    return outcome.status;
}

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
    GameToKeep scored;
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
        scored.keepAtEnding(state, ending, seed, keptName("", options));
    };
    if (speech.isOpen()) hooks.onSummary = [&](const std::string& line) { speech.say(line); };

    const SessionEnd end = runSession(platform, start, hooks);
    if (end.exit.hungUp && end.gameInPlay) {
        std::string error;
        const std::string path = saveAtHangUp(*end.gameInPlay, error);
        if (path.empty()) afterwords.add("the game in play could not be saved: " + error);
        else afterwords.add("the game in play is saved in " + path + ".");
    }
    int status = end.exit.status;
    keeper.recordEnd(end.exit);
    scored.finish(afterwords, keptName(end.playerName, options), options.invokedAs);
    if (recorder) {
        recorder->recordEnd(end.exit);
        if (const Result<void> finished = recording->finish(); !finished) {
            afterwords.add("the recording is not whole: " + finished.error());
            if (status == 0) status = 1;
        }
    }
    // Ctrl-C ends the game as an ending does: its last screen stays.
    const bool interrupted = end.exit.signal == SIGINT;
    terminal->close((end.exit.status < 128 || interrupted) && end.failure.empty());
    if (terminal->printedAny()) afterwords.add("the printout is in " + printoutPath() + ".");
    if (!end.failure.empty()) afterwords.add(end.failure);
    if (const std::string lost = speech.failure(); !lost.empty()) afterwords.add(lost);
    std::vector<std::string> damaged;
    if (const auto kept = newestLoadableHangUpSave(damaged)) {
        afterwords.add("a game saved at a hang-up waits in " + *kept + ".");
        afterwords.add("it is continued by " + commandPhrase(options.invokedAs, "--resume"));
    }
    for (const std::string& path : damaged)
        afterwords.add("a game saved at a hang-up is damaged; it is kept aside as " + path + ".");
    afterwords.print();
    if (end.exit.signal != 0) dieBySignal(end.exit.signal);
    return status;
}

int replayInTerminal(const Options& options) {
    // A kept game (--watch) is a file the player did not name: a regular file only.
    const Result<UniqueFile> in = openForReading(*options.replay, !options.watch);
    if (!in) {
        sayLine("cannot replay " + in.error());
        return 1;
    }
    return replay(options, in->get());
}

int replayKeptGame(const Options& options, const std::string& recording) {
    const UniqueFile in(fmemopen(const_cast<char*>(recording.data()), recording.size(), "r"));
    if (!in) {
        sayLine(std::string("cannot replay the kept game: ") + std::strerror(errno));
        return 1;
    }
    return replay(options, in.get());
}

}  // namespace grulk
