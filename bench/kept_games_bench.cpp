// Measures the kept games' store at 1,000 and 1,000,000 kept games (a store
// it fills itself, as an old score file imported in one transaction): the
// keeping of a game between its last key and the shell prompt (its row, its
// place, the retention of recordings, then its name and whole recording),
// --watch P for a P near the end, and --scores; the program's own run of
// the last two too when its path is given.
// Usage: grulk_kept_games_bench [path/to/grulk]
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "programs/terminal/KeptStore.h"

using namespace grulk;

namespace {

using Clock = std::chrono::steady_clock;

// The steady clock does not jump when the system time is set, so a difference is never negative.
double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Runs measured the given number of times, at least once, and returns the middle wall-clock time
// in milliseconds. The counts used here are odd, so there is a true middle: 21 runs give index 10,
// the eleventh smallest. Anything done inside measured, checks included, is part of the time.
template <typename Measured>
double median(int times, Measured measured) {
    std::vector<double> runs;
    for (int i = 0; i < times; ++i) {
        const auto start = Clock::now();
        measured();
        runs.push_back(millisecondsSince(start));
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

// One tab-separated line as the score file holds it. The date and ending are the same in each
// line; level, score and seed tell games apart. gameLine(100, 1, 0) gives level 1, score 100, then
// 100 % 977 = 100, four zeros and seed 0.
std::string gameLine(int score, int level, long seed) {
    return "2026-12-01T10:00:00+00:00\tquit\t" + std::to_string(level) + "\t" + std::to_string(score) + "\t" +
           std::to_string(score % 977) + "\t0\t0\t0\t0\t" + std::to_string(seed);
}

// Ends the process with status 1 at the first failure, so no figure is printed that rests on a
// failed step.
void check(bool ok, const std::string& what) {
    if (ok) return;
    std::fprintf(stderr, "kept games bench: %s\n", what.c_str());
    std::exit(1);
}

// Returns the program's exit status, 127 when it could not be started, or 128 when a signal ended
// it. Its standard output is thrown away, so the time holds no terminal's drawing.
int runProgram(const std::string& program, const std::vector<std::string>& arguments) {
    const pid_t child = fork();
    if (child == 0) {
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        // execv finds the end of the arguments by this null pointer.
        argv.push_back(nullptr);
        std::freopen("/dev/null", "w", stdout);
        execv(program.c_str(), argv.data());
        // Reached only when execv failed. _exit leaves the stdio buffers copied from the parent
        // unflushed, so nothing is printed twice.
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

// Times in milliseconds. The last two stay 0 without a program path, and main then leaves out
// their rows.
struct Measures {
    double fill, keep, complete, watch, scores, watchRun = 0, scoresRun = 0;
};

Measures measure(long games, const std::string& folder, const char* program) {
    namespace fs = std::filesystem;
    fs::remove_all(folder);
    fs::create_directories(folder + "/grulk");
    StorePlace place{folder + "/grulk/kept-games.db", folder + "/grulk/scores", folder + "/grulk/games", "bench"};
    {
        std::FILE* old = std::fopen(place.oldScores.c_str(), "w");
        check(old != nullptr, "cannot write " + place.oldScores);
        std::fprintf(old, "%s\n", scoresHeader);
        // 7919 shares no factor with 100000, so the first 100,000 scores all differ and lie
        // between 100 and 100099 in mixed order. Game 1 gets 100 + 7919 = 8019 and level 2; levels
        // run from 1 to 12 and start again.
        for (long i = 0; i < games; ++i)
            std::fprintf(old, "%s\n", gameLine(100 + static_cast<int>(i * 7919 % 100000), 1 + i % 12, i).c_str());
        // Closing flushes the last lines, which must be in the file before openKeptGames reads it.
        std::fclose(old);
    }
    Measures m{};
    std::vector<std::string> notes;
    auto start = Clock::now();
    check(openKeptGames(place, notes).ok(), "cannot fill the store");
    m.fill = millisecondsSince(start);
    // Games at the end of the list, each with a recording of a long game.
    const std::string recording(200 * 1024, 'k');
    long seed = games;
    m.keep = median(21, [&] {
        // A new seed for each run makes each line a different game, and score 0 is below the
        // lowest imported score, 100.
        const std::string line = gameLine(0, 1, ++seed);
        notes.clear();
        const auto kept = keepGame(place, line, "bench", recording, notes);
        check(kept.ok(), kept ? "" : kept.error());
    });
    // One more game, kept outside the timing, gives the completing below something to work on. All
    // 21 runs complete this same game.
    const std::string line = gameLine(0, 1, ++seed);
    const auto kept = keepGame(place, line, "bench", recording, notes);
    check(kept.ok(), "cannot keep a game");
    m.complete = median(21, [&] { check(completeGame(place, *kept, line, "Tester", recording).ok(), "complete"); });
    // The runs above added 21 + 1 = 22 games, so this place is the third from the end.
    const std::int64_t near = games + 20;
    // The store is opened anew in each run, as a fresh start of the program would do, so opening
    // is part of the time.
    m.watch = median(21, [&] {
        auto store = openKeptGames(place, notes);
        check(store && (*store)->recordingAt(near).ok(), "no recording near the end");
    });
    std::FILE* nowhere = std::fopen("/dev/null", "w");
    m.scores = median(21, [&] {
        auto store = openKeptGames(place, notes);
        check(store && writeScores(**store, place.path, false, nowhere).ok(), "--scores");
    });
    std::fclose(nowhere);
    if (program != nullptr) {
        // The child inherits this and so finds the store just filled, in the grulk folder below
        // it.
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
        const std::string out = folder + "/watched.rec";
        m.watchRun = median(11, [&] {
            std::filesystem::remove(out);
            check(runProgram(program, {"--watch", std::to_string(near), "--record", out}) == 0, "grulk --watch");
        });
        m.scoresRun = median(11, [&] { check(runProgram(program, {"--scores"}) == 0, "grulk --scores"); });
    }
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    const char* program = argc > 1 ? argv[1] : nullptr;
    char pattern[] = "/tmp/grulk-kept-bench-XXXXXX";
    check(mkdtemp(pattern) != nullptr, "no temporary folder");
    const std::string folder = pattern;
    const Measures small = measure(1000, folder + "/small", program);
    const Measures large = measure(1000000, folder + "/large", program);
    std::filesystem::remove_all(folder);
    std::printf("kept games (median ms)                    1,000  1,000,000   ratio\n");
    const auto row = [](const char* what, double a, double b) {
        std::printf("%-38s %10.2f %10.2f %7.2f\n", what, a, b, a > 0 ? b / a : 0.0);
    };
    row("filling the store (once)", small.fill, large.fill);
    row("keeping a game at its ending", small.keep, large.keep);
    row("completing it after the last key", small.complete, large.complete);
    // The sum of two medians, not the median of whole endings.
    row("the two: last key to the prompt", small.keep + small.complete, large.keep + large.complete);
    row("--watch P near the end (in process)", small.watch, large.watch);
    row("--scores (in process)", small.scores, large.scores);
    if (program != nullptr) {
        row("grulk --watch P --record FILE", small.watchRun, large.watchRun);
        row("grulk --scores", small.scoresRun, large.scoresRun);
    }
    return 0;
}
