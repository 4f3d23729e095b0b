/*
 * Turns the bytes of a recording into a VerifiedGame or a refusal. The checks that cost little
 * come first, the size and then the lines, and only then the replay. The replay is passed in as a
 * function, so the same steps serve one run in this process and one run in a forked child. The
 * child sends its findings as text through a pipe; the parent reads to the end or to a deadline,
 * reaps the child, and looks at how it ended before it reads the answer.
 */
#include "programs/server/Verify.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string_view>
#include <vector>

#include "board/Secrets.h"
#include "console/NumberFormat.h"
#include "console/Version.h"
#include "records/Endings.h"
#include "session/Replay.h"

namespace grulk {

namespace {

// Both calls return at once, so the replay costs only its computing and needs no screen.
class NoView : public ReplayView {
public:
    void present(const Grid&) override {}
    void waitUntil(double) override {}
};

// The lines are views into text, which must outlive them. A newline at the very end adds no empty
// line: "a\nb\n" gives two lines, while "a\n\n" gives "a" and an empty one.
std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// Counts words from 0 and splits at single blanks, so two blanks in a row hold an empty word
// between them. A line with too few words gives an empty view, which matches no event kind.
std::string_view wordAt(std::string_view line, std::size_t index) {
    for (std::size_t i = 0; i < index; ++i) {
        const std::size_t blank = line.find(' ');
        if (blank == std::string_view::npos) return {};
        line.remove_prefix(blank + 1);
    }
    return line.substr(0, line.find(' '));
}

// What the replay found, as the child hands it to the parent.
struct ReplayFindings {
    // Has to be one word, since findingsFrom reads it back with >>, which stops at a blank.
    std::string ending;
    // The order is shared with the array in replayAlone and the pointer table in verified; change
    // all three together.
    float values[7] = {};   // score, level, total, strength, speed, gold, experience
    long endingOffset = 0;  // bytes of the recording up to the ending screen
};

// Runs the replay in the calling process. The recording is opened for reading only, which is why
// the const_cast does no harm, and it must stay alive until fclose.
Result<ReplayFindings> replayAlone(const std::string& recording) {
    std::FILE* in = fmemopen(const_cast<char*>(recording.data()), recording.size(), "r");
    if (!in) return failure("the server could not read the recording");
    NoView view;
    std::optional<ReplayFindings> found;
    int endings = 0;
    SessionHooks hooks;
    hooks.onEnding = [&](const GameState& s, Ending ending, std::optional<std::uint32_t>) {
        // The first ending gives the findings; later ones are only counted, so that the recording
        // can be refused once the replay is over.
        if (++endings > 1) return;
        ReplayFindings f;
        f.ending = endingName(ending);
        const float values[7] = {finalScoreValue(s), s.level, aggregateValue(s), s.strength, s.speed, s.gold,
                                 s.experience};
        std::copy(std::begin(values), std::end(values), f.values);
        // Taken inside the hook, while the stream still stands where the replay had read to at the
        // ending; after the replay it could be further on.
        f.endingOffset = std::ftell(in);
        found = f;
    };
    const ReplayOutcome outcome = replayRecording(in, view, {}, hooks);
    std::fclose(in);
    if (outcome.status != 0) return failure(outcome.message);
    if (!found) return failure("its replay reaches no ending");
    if (endings > 1) return failure("it holds more than one game");
    return *found;
}

// Floats travel as the decimal number of their bits, so nothing is rounded on the way: 1.0 is sent
// as 1065353216 and comes back exactly.
std::string findingsText(const ReplayFindings& f) {
    std::string text = "ok ";
    text += f.ending;
    text += ' ';
    text += std::to_string(f.endingOffset);
    for (const float value : f.values) {
        text += ' ';
        text += std::to_string(std::bit_cast<std::uint32_t>(value));
    }
    return text;
}

// Undoes findingsText. An answer beginning with "no " carries the child's own reason, which is
// passed on without those three characters.
Result<ReplayFindings> findingsFrom(const std::string& text) {
    if (text.rfind("no ", 0) == 0) return failure(text.substr(3));
    std::istringstream words(text);
    std::string ok;
    ReplayFindings f;
    words >> ok >> f.ending >> f.endingOffset;
    for (float& value : f.values) {
        std::uint32_t bits = 0;
        words >> bits;
        value = std::bit_cast<float>(bits);
    }
    // A stream that failed once stays failed, so this one test covers every read above, including
    // an empty answer.
    if (ok != "ok" || !words) return failure("the replay's answer was damaged");
    return f;
}

// Everything but the header is checked by the replay itself.
Result<std::uint32_t> checkHeader(const std::vector<std::string_view>& lines) {
    if (lines.size() < 4) return failure("it is not a grulk recording");
    if (lines[0] != "grulk-recording " + std::to_string(recordingVersion))
        return failure("it is not a grulk recording of format " + std::to_string(recordingVersion));
    if (lines[1] != std::string("program grulk ") + programVersion)
        return failure("it was recorded by " + std::string(lines[1].substr(lines[1].find(' ') + 1)) +
                       "; this board takes games of grulk " + programVersion);
    const auto seed = wholeNumber<std::uint32_t>(wordAt(lines[2], 1));
    if (wordAt(lines[2], 0) != "seed" || !seed) return failure("line 3 is damaged: it should give the seed");
    if (lines[3] != "load -") return failure("it starts from a saved game, which can hold any values");
    int keyReads = 0;
    for (std::size_t i = 4; i < lines.size(); ++i) {
        // Word 0 of an event is its time, so its kind is word 1: "12 key a" gives "key". The count
        // is raised before the comparison, so key read 20000 passes and 20001 is refused.
        const std::string_view kind = wordAt(lines[i], 1);
        if (kind == "read") return failure("it reads a file during play (L), which can hold any values");
        if ((kind == "key" || kind == "timeout") && ++keyReads > maxKeyReads)
            return failure("it reads more than " + std::to_string(maxKeyReads) + " keys");
    }
    return *seed;
}

// The seed and every event but its time: a game sent twice with other times is one game.
std::string identityOf(const std::vector<std::string_view>& lines) {
    std::string kept = std::string(lines[2]) + "\n";
    for (std::size_t i = 4; i < lines.size(); ++i) {
        // Drops the time: "12 key a" becomes "key a". Where a line has no blank, npos + 1 wraps to
        // 0 and the whole line is kept.
        std::string_view event = lines[i].substr(std::min(lines[i].size(), lines[i].find(' ') + 1));
        // What follows the word on a clock event is left out of the identity as well.
        if (wordAt(event, 0) == "clock") event = "clock";
        kept += std::string(event) + "\n";
    }
    return sha256Hex(kept);
}

// The lines are views into recording, so it must not change before identityOf has used them.
// identityOf reads the third line without a test and relies on checkHeader having refused anything
// shorter than four.
Result<VerifiedGame> verified(const std::string& recording,
                              const std::function<Result<ReplayFindings>(const std::string&)>& replay) {
    if (recording.size() > maxRecordingBytes) return failure("it is larger than 256 KiB");
    const std::vector<std::string_view> lines = linesOf(recording);
    const Result<std::uint32_t> seed = checkHeader(lines);
    if (!seed) return Failure{seed.error()};
    const Result<ReplayFindings> found = replay(recording);
    if (!found) return Failure{found.error()};
    VerifiedGame game;
    game.identity = identityOf(lines);
    game.seed = *seed;
    game.ending = found->ending;
    float* fields[7] = {&game.score, &game.level, &game.total,     &game.strength,
                        &game.speed, &game.gold,  &game.experience};
    for (int i = 0; i < 7; ++i) *fields[i] = found->values[i];
    game.version = programVersion;
    const auto cut = static_cast<std::size_t>(found->endingOffset);
    // Keeps the bytes up to the ending: with an offset of 900 in 1000 bytes, the first 900. An
    // offset of 0, or the -1 of a failed ftell, which turns into a huge size, keeps the whole
    // recording.
    game.recording = recording.substr(0, cut > 0 && cut <= recording.size() ? cut : recording.size());
    return game;
}

// True means the writer's end was reached or read failed; false means the deadline passed or poll
// failed. The time left is worked out anew on each round, so neither signals nor a slow trickle of
// bytes extend the deadline.
bool readAll(int fd, std::string& text, std::chrono::steady_clock::time_point deadline) {
    char buffer[4096];
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd ready{fd, POLLIN, 0};
        const int polled = poll(&ready, 1, static_cast<int>(left.count()));
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) return false;
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return true;
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

Result<ReplayFindings> replayInChild(const std::string& recording, std::chrono::milliseconds cpu) {
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return failure("the server could not start a replay");
    const pid_t child = fork();
    if (child < 0) {
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        return failure("the server could not start a replay");
    }
    if (child == 0) {
        close(pipeEnds[0]);
        // The profiling timer counts the child's CPU to the millisecond; the
        // CPU limit, in whole seconds, is there should the timer be reset.
        const auto ms = cpu.count();
        // 1500 ms becomes 1 s and 500000 µs. The limit must be above zero, because a zero value
        // disarms the timer.
        itimerval timer{};
        timer.it_value.tv_sec = static_cast<time_t>(ms / 1000);
        timer.it_value.tv_usec = static_cast<suseconds_t>(ms % 1000 * 1000);
        // The default action ends the process, which lets the parent recognise the overrun by its
        // signal.
        signal(SIGPROF, SIG_DFL);
        setitimer(ITIMER_PROF, &timer, nullptr);
        // For 1000 ms the soft limit is 3 s, which sends SIGXCPU, and the hard one 4 s, both later
        // than the timer.
        const auto seconds = static_cast<rlim_t>(ms / 1000 + 2);
        const rlimit limit{seconds, seconds + 1};
        setrlimit(RLIMIT_CPU, &limit);
        const Result<ReplayFindings> found = replayAlone(recording);
        const std::string text = found ? findingsText(*found) : "no " + found.error();
        std::size_t written = 0;
        while (written < text.size()) {
            // write may take only part of the text, so the loop goes on from where it stopped.
            const ssize_t put = write(pipeEnds[1], text.data() + written, text.size() - written);
            if (put <= 0) break;
            written += static_cast<std::size_t>(put);
        }
        // exit would also flush the output buffers copied from the parent and run its exit
        // handlers a second time.
        _exit(0);
    }
    // While the parent held this end open, readAll would never see the end of the answer.
    close(pipeEnds[1]);
    std::string text;
    // The CPU limit ends a busy replay; the wall-clock one a replay that waits.
    const bool whole = readAll(pipeEnds[0], text,
                               std::chrono::steady_clock::now() + std::max(5 * cpu, std::chrono::milliseconds(2000)));
    close(pipeEnds[0]);
    // Has to come before waitpid, which would otherwise wait for a child that may never end.
    // waitpid is needed in every case, or the child stays behind as a zombie.
    if (!whole) kill(child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        if (signal == SIGPROF || signal == SIGXCPU)
            return failure("its replay took more than " + std::to_string(cpu.count()) + " ms of CPU");
        // SIGKILL after an unfinished read is the parent's own kill and falls through to "took too
        // long"; after a finished read it came from elsewhere and counts as a failure.
        if (signal != SIGKILL || whole) return failure("its replay failed (signal " + std::to_string(signal) + ")");
    }
    if (!whole) return failure("its replay took too long");
    return findingsFrom(text);
}

}  // namespace

Result<VerifiedGame> verifyRecording(const std::string& recording) { return verified(recording, replayAlone); }

// The limit applies to the replay alone; the size check, the header check and the hash run in the
// calling process.
Result<VerifiedGame> verifyInChild(const std::string& recording, std::chrono::milliseconds cpu) {
    return verified(recording, [cpu](const std::string& text) { return replayInChild(text, cpu); });
}

}  // namespace grulk
