// grulk: the dungeon game. With no option it starts a game in the terminal.
#include <cstdio>
#include <string>
#include <vector>

#include "console/Cp437.h"
#include "console/Version.h"
#include "platforms/terminal/DiskFiles.h"
#include "programs/terminal/BoardCommands.h"
#include "programs/terminal/KeptStore.h"
#include "programs/terminal/Messages.h"
#include "programs/terminal/TerminalRun.h"
#include "session/CommandLine.h"

namespace {

using namespace grulk;

void sayProblem(const std::string& text) { sayLine(text); }

// Writes a kept game's recording into the file --record names, as --record
// writes a game: the same rules for what it may replace.
int exportRecording(const std::string& recording, const std::string& path) {
    // A refusal here gives status 2 before any file is opened; failures from opening or finishing
    // the file give 1.
    if (const auto allowed = mayRecordInto(path, std::nullopt); !allowed) {
        sayProblem(allowed.error());
        return 2;
    }
    auto opened = StreamFile::openRecording(path, std::nullopt);
    if (!opened) {
        sayProblem(opened.error());
        return 1;
    }
    StreamFile& file = *opened;
    file.begin();
    std::fwrite(recording.data(), 1, recording.size(), file.stream());
    // The count fwrite returns is not looked at, so an error from finish() is what turns a failed
    // export into status 1.
    if (const Result<void> finished = file.finish(); !finished) {
        sayProblem("the recording is not whole: " + finished.error());
        return 1;
    }
    return 0;
}

// --scores, --watch P: the kept games listed, replayed or written out.
int keptGames(const Options& options) {
    const auto place = keptGamesPlace();
    if (!place) {
        // Without a place for kept games, an empty list still answers --scores, with status 0 on
        // standard output, while --watch has nothing to show and fails with 1.
        if (options.scores) {
            std::fputs("no scores yet (no home folder to keep them in)\n", stdout);
            return 0;
        }
        sayProblem("there is no home folder with kept games");
        return 1;
    }
    std::vector<std::string> notes;
    auto store = readKeptGames(*place, notes);
    // Said before the store is tested, so the notes come out even when the reading failed.
    for (const std::string& note : notes) sayProblem(note);
    if (!store) {
        sayProblem("the kept games cannot be read: " + store.error());
        return 1;
    }
    if (options.scores) {
        const auto written =
            options.tsv ? writeScoreFile(**store, stdout) : writeScores(**store, place->path, options.all, stdout);
        if (!written) {
            sayProblem(written.error());
            return 1;
        }
        // Standard output is buffered, so a full disk or closed pipe may show only at this flush;
        // the status reports it.
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    const auto recording = (*store)->recordingAt(*options.watch);
    if (!recording) {
        sayProblem(recording.error());
        return 1;
    }
    // Destroys the store before the export or the replay starts. From here on *store is null, and
    // only the recording may be used.
    store->reset();
    if (options.record) return exportRecording(*recording, *options.record);
    return replayKeptGame(options, *recording);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace grulk;
    auto parsed = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed) {
        sayMessage(parsed.error());
        std::fputs("Try 'grulk --help' for more information.\n", stderr);
        return 2;
    }
    Options options = *parsed;
    // Only a name with a slash is kept: './grulk' sets invokedAs, while plain 'grulk', found
    // through PATH, leaves it as the parser set it.
    if (argc > 0 && std::string(argv[0]).find('/') != std::string::npos) options.invokedAs = argv[0];
    if (options.help) {
        std::fputs(usageText().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::fputs(versionText().c_str(), stdout);
        return 0;
    }
    // The first option set wins, so the order of these tests matters, and a new game is what
    // remains when none of them is set. --record is not tested here: with --watch, keptGames uses
    // it to write the recording out instead of replaying it.
    if (options.send) return sendKeptGame(options);
    if (options.board) return listBoard(options);
    if (options.showSecret) return showSecret(options);
    if (options.takeSecret) return takeSecret(options);
    if (options.daily) return playDaily(options);
    if (options.scores || options.watch) return keptGames(options);
    if (options.replay) return replayInTerminal(options);
    return playInTerminal(options);
}
