/*
 * Writes the answers a game gets from outside (keys, clock, printer, files) as timed text lines,
 * and later gives the same answers back from them. RecordingPlatform passes a call on and then
 * writes its outcome; ReplayPlatform reads a line for the matching call and checks that its kind
 * fits. readRecordingHeader must first take the four header lines from the same stream, since the
 * replay reads on from there. Random numbers are not written: the replay seeds its generator from
 * the header. During play a replay that cannot go on throws ProgramExit, while finish, called
 * after the game, returns its failures.
 */
#include "recording/Recording.h"

#include <csignal>
#include <cstdlib>
#include <cstring>

#include "console/Console.h"
#include "console/FileErrors.h"
#include "console/GridDiff.h"
#include "console/NumberFormat.h"

namespace grulk {

namespace {

// The longest line a recording may hold: a file of 64 KiB, every byte escaped.
constexpr std::size_t longestLine = 3 * 64 * 1024 + 4096;

// Seventeen significant digits bring back exactly the same double, so the replayed game computes
// with the value the recorded one had.
std::string number(double value) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return buffer;
}

// The longest time a recording may hold, in seconds: over thirty years, so
// that a wait for it stays a sound number of nanoseconds at any speed.
constexpr double latestTime = 1e9;

// Splits at each single blank. Two blanks in a row give an empty word, and an empty line gives one
// empty word, so the result has at least one element.
std::vector<std::string> splitWords(const std::string& line) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at <= line.size()) {
        const std::size_t blank = line.find(' ', at);
        words.push_back(line.substr(at, blank == std::string::npos ? std::string::npos : blank - at));
        if (blank == std::string::npos) break;
        at = blank + 1;
    }
    return words;
}

// Takes only the upper-case digits escapeField writes; -1 for anything else, 'a' to 'f' included.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Makes one word of any bytes: blanks and line ends are escaped, so they cannot split a word or a
// line. The colon in front keeps an empty field visible as ':'. For example, 'a b%' becomes
// ':a%20b%25'.
std::string escapeField(std::string_view bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out = ":";
    for (const char c : bytes) {
        // Where char is signed, a byte above 127 would be negative and index before the digits.
        const auto byte = static_cast<unsigned char>(c);
        if (byte > ' ' && byte < 127 && byte != '%') {
            out += c;
        } else {
            out += '%';
            out += digits[byte >> 4];
            out += digits[byte & 15];
        }
    }
    return out;
}

// Undoes escapeField, and gives nullopt for a missing colon, a raw blank or unprintable byte, or a
// broken escape.
std::optional<std::string> unescapeField(std::string_view field) {
    if (field.empty() || field[0] != ':') return std::nullopt;
    std::string out;
    for (std::size_t i = 1; i < field.size(); ++i) {
        const auto byte = static_cast<unsigned char>(field[i]);
        if (byte <= ' ' || byte >= 127) return std::nullopt;
        if (field[i] != '%') {
            out += field[i];
            continue;
        }
        // An escape cut off by the end of the field gets -1 for the missing digit and is refused.
        // '%41' gives 4 * 16 + 1 = 65, an 'A'.
        const int high = i + 1 < field.size() ? hexDigit(field[i + 1]) : -1;
        const int low = i + 2 < field.size() ? hexDigit(field[i + 2]) : -1;
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

RecordingPlatform::RecordingPlatform(Platform& inner, std::FILE* out, const StartOptions& start,
                                     std::string_view version)
    : inner_(inner), out_(out) {
    // 'load -' is a game without a saved file, and a named file follows 'load' or 'resume' as an
    // escaped field. A file really named '-' is written ':-', so the two cannot be confused.
    const std::string how =
        !start.load ? "load -" : (start.removeAfterLoad ? "resume " : "load ") + escapeField(*start.load);
    std::fprintf(out_, "grulk-recording %d\nprogram grulk %.*s\nseed %u\n%s\n", recordingVersion,
                 static_cast<int>(version.size()), version.data(), start.seed, how.c_str());
    std::fflush(out_);
}

// The steady clock does not jump when the system time is set, which matters because the replay
// refuses times that go back. Flushing each line hands it to the system at once, so a crash loses
// at most the line being written.
void RecordingPlatform::write(const std::string& event) {
    const double time = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    std::fprintf(out_, "%.6f %s\n", time, event.c_str());
    std::fflush(out_);
}

std::optional<Key> RecordingPlatform::readKey(std::optional<double> seconds) {
    // The call comes before the write, so the line's time is when the key arrived or the wait ran
    // out, not when the wait began.
    auto key = inner_.readKey(seconds);
    write(key ? "key " + escapeField(*key) : "timeout");
    return key;
}

void RecordingPlatform::dropTypedAhead() {
    inner_.dropTypedAhead();
    write("drop");
}

double RecordingPlatform::clockSeconds() {
    const double value = inner_.clockSeconds();
    write("clock " + number(value));
    return value;
}

Result<void> RecordingPlatform::printLine(const std::string& line) {
    Result<void> printed = inner_.printLine(line);
    if (printed) write("print ok");
    else if (printed.error() == fileErrors::deviceFault) write("print failed");
    else write("print error " + escapeField(printed.error()));
    return printed;
}

Result<FileBytes> RecordingPlatform::readFile(const std::string& name, std::size_t limit) {
    Result<FileBytes> file = inner_.readFile(name, limit);
    if (!file) {
        write("read " + escapeField(name) + " error " + escapeField(file.error()));
        return file;
    }
    const FileBytes& read = *file;
    // The bytes themselves go into the recording, so a replay needs no file on disk.
    write("read " + escapeField(name) + (read.truncated ? " truncated " : " ok ") + escapeField(read.bytes));
    return file;
}

Result<void> RecordingPlatform::replaceFile(const std::string& name, const std::string& bytes) {
    Result<void> replaced = inner_.replaceFile(name, bytes);
    // The saved bytes are kept so that the replay can compare them with what its own game saves.
    if (replaced) write("write " + escapeField(name) + " ok " + escapeField(bytes));
    else write("write " + escapeField(name) + " error " + escapeField(replaced.error()));
    return replaced;
}

Result<void> RecordingPlatform::removeFile(const std::string& name) {
    Result<void> removed = inner_.removeFile(name);
    write("remove " + escapeField(name) + (removed ? " ok" : " error " + escapeField(removed.error())));
    return removed;
}

void RecordingPlatform::recordEnd(const ProgramExit& end) {
    // The signal is tested first: a game ended by a signal that also hung up is written as 'end
    // signal', with the number kept.
    if (end.signal != 0) write("end signal " + std::to_string(end.signal));
    else if (end.hungUp) write("end hangup");
    else write("end exit " + std::to_string(end.status));
}

std::string replayStopped(std::string_view why) { return "the replay stopped: " + std::string(why); }

Result<StartOptions> readRecordingHeader(std::FILE* in) {
    int lineNumber = 0;
    // The line's text after what, or nullopt when it does not begin so.
    const auto header = [&](std::string_view what) -> std::optional<std::string> {
        std::string line;
        int c = 0;
        while ((c = std::fgetc(in)) != EOF && c != '\n' && line.size() < 200) line += static_cast<char>(c);
        // Counted before the check, so that notHeader names the line just read.
        ++lineNumber;
        if (line.rfind(what, 0) != 0) return std::nullopt;
        return line.substr(what.size());
    };
    const auto notHeader = [&](std::string_view what) {
        return failure("line " + std::to_string(lineNumber) + " is not a recording's header: it should begin '" +
                       std::string(what) + "'");
    };
    const auto version = header("grulk-recording ");
    if (!version) return notHeader("grulk-recording ");
    if (*version != std::to_string(recordingVersion))
        return failure("the recording is of format version " + *version + "; this grulk replays version " +
                       std::to_string(recordingVersion));
    if (!header("program grulk ")) return notHeader("program grulk ");
    const auto seedLine = header("seed ");
    if (!seedLine) return notHeader("seed ");
    const auto seed = wholeNumber<std::uint32_t>(*seedLine);
    if (!seed) return failure("line 3: the seed is not a whole number 0 to 4294967295");
    StartOptions start;
    start.seed = *seed;
    // Any line begins with the empty text, so this always holds a value. At the end of the file it
    // is an empty string, which the test for a blank below refuses.
    const std::string how = *header("");
    const auto blank = how.find(' ');
    const std::string kind = how.substr(0, blank);
    if (blank == std::string::npos || (kind != "load" && kind != "resume"))
        return failure("line 4 is damaged: it should say how the game started");
    const std::string name = how.substr(blank + 1);
    // The bare '-' leaves start.load empty: a new game. An escaped name begins with a colon and so
    // cannot look like this.
    if (name != "-") {
        start.load = unescapeField(name);
        if (!start.load) return failure("line 4 is damaged: the name of the saved game");
        start.removeAfterLoad = kind == "resume";
    }
    return start;
}

namespace {

// A replay that cannot go on ends the game from wherever it waits.
[[noreturn]] void stop(const std::string& why) { throw ProgramExit{1, 0, false, replayStopped(why)}; }

// Bridges the two ways of failing: helpers return a Result, and the calls the game makes use this
// to end the replay instead.
template <class T>
T taken(Result<T> result) {
    if (!result) stop(result.error());
    return std::move(*result);
}

std::string mismatch(const RecordedEvent& event, std::string_view wanted) {
    return "line " + std::to_string(event.line) + ": the recording has '" + event.kind + "' where the game " +
           std::string(wanted);
}

// The index counts from the word after the kind: in '1.5 read :a ok :b', 0 is ':a', 1 is 'ok' and
// 2 is ':b'.
Result<std::string> wordOf(const RecordedEvent& event, std::size_t index) {
    if (index >= event.words.size())
        return failure("line " + std::to_string(event.line) + " is damaged: '" + event.kind + "' lacks a part");
    return event.words[index];
}

Result<std::string> fieldOf(const RecordedEvent& event, std::size_t index) {
    const auto word = wordOf(event, index);
    if (!word) return word;
    auto value = unescapeField(*word);
    if (!value) return failure("line " + std::to_string(event.line) + " is damaged: a field of '" + event.kind + "'");
    return std::move(*value);
}

std::string word(const RecordedEvent& event, std::size_t index) { return taken(wordOf(event, index)); }
std::string field(const RecordedEvent& event, std::size_t index) { return taken(fieldOf(event, index)); }

}  // namespace

ReplayPlatform::ReplayPlatform(std::FILE* in, ReplayView& view, const StartOptions& recorded) : in_(in), view_(view) {
    random_.seed(recorded.seed);
}

// Three outcomes: an event, an empty optional where the recording ends, or a failure for a damaged
// line.
Result<std::optional<RecordedEvent>> ReplayPlatform::readEvent() {
    std::string line;
    int c = 0;
    // Tells the end of the file from an empty line, which is damage and not an end.
    bool any = false;
    while ((c = std::fgetc(in_)) != EOF) {
        any = true;
        if (c == '\n') break;
        // Bounds the memory a file without line ends can take. The limit is 200704 characters:
        // 196608 for 65536 escaped bytes and 4096 for the rest of the line.
        if (line.size() >= longestLine) return failure("line " + std::to_string(line_ + 1) + " is too long");
        line += static_cast<char>(c);
    }
    if (!any) return std::optional<RecordedEvent>();
    ++line_;
    // A line the recorder did not finish (a crash in mid-write) ends the recording.
    if (c == EOF) return std::optional<RecordedEvent>();
    std::vector<std::string> words = splitWords(line);
    const auto time = recordedNumber(words[0]);
    if (!time || words.size() < 2)
        return failure("line " + std::to_string(line_) + " is damaged: '" + line.substr(0, 60) + "'");
    // Times since the start, in the order they came: never negative, never back.
    if (*time < 0 || *time > latestTime)
        return failure("line " + std::to_string(line_) + " is damaged: its time " + words[0] +
                       " is not a time since the start of the game");
    // Equal times pass, as two quick events may share the same six decimals.
    if (*time < lastTime_)
        return failure("line " + std::to_string(line_) + " is damaged: its time " + words[0] +
                       " comes before the time of the line above it");
    lastTime_ = *time;
    return std::optional(RecordedEvent{*time, words[1], {words.begin() + 2, words.end()}, line_});
}

// The next event, which must be of the kind the game's call expects; an
// ending recorded where the game waits is the ending the game had.
RecordedEvent ReplayPlatform::next(std::string_view wanted) {
    auto event = taken(readEvent());
    // A recording without an end is no error: the status is 0 and the message says it was cut
    // short.
    if (!event) throw ProgramExit{0, 0, false, std::string(replayCutShort)};
    if (event->kind == "end") {
        // An 'exit' ending does not belong here, since the game is still asking for something; it
        // falls through to the mismatch. 'end signal 15' gives status 128 + 15 = 143.
        const std::string how = word(*event, 0);
        if (how == "signal") {
            const std::string number = word(*event, 1);
            // At most two digits, as the recorder writes a signal's number.
            const int signal = number.size() <= 2 ? static_cast<int>(wholeNumber<unsigned>(number).value_or(0)) : 0;
            if (signal < 1 || signal > 64)
                stop("line " + std::to_string(event->line) + " is damaged: the signal the game ended by");
            throw ProgramExit{128 + signal, signal, signal == SIGTERM || signal == SIGHUP};
        }
        if (how == "hangup") throw ProgramExit{128 + SIGHUP, 0, true};
        stop(mismatch(*event, wanted));
    }
    return *event;
}

std::optional<Key> ReplayPlatform::readKey(std::optional<double> seconds) {
    const std::string_view wanted = seconds ? "waits for a key" : "waits for a key without a time limit";
    const RecordedEvent event = next(wanted);
    // Waits before the answer goes back, so what the game drew last stays on view until the
    // recorded time. The other calls of the replay do not wait.
    view_.waitUntil(event.time);
    if (event.kind == "key") return field(event, 0);
    // A timeout fits only a call that had a time limit; without one it is a mismatch.
    if (event.kind == "timeout" && seconds) return std::nullopt;
    stop(mismatch(event, wanted));
}

void ReplayPlatform::dropTypedAhead() {
    const RecordedEvent event = next("drops the keys typed ahead");
    if (event.kind != "drop") stop(mismatch(event, "drops the keys typed ahead"));
}

double ReplayPlatform::clockSeconds() {
    const RecordedEvent event = next("reads the clock");
    if (event.kind != "clock") stop(mismatch(event, "reads the clock"));
    const auto value = recordedNumber(word(event, 0));
    // A reading lies within one day: 0 is accepted, 86400 is not.
    if (!value || *value < 0 || *value >= 86400)
        stop("line " + std::to_string(event.line) + " is damaged: a clock reading");
    return *value;
}

// The printer and the files replayed: an error recorded with an empty text
// is no error, as the game took it when it was recorded.
Result<void> ReplayPlatform::printLine(const std::string&) {
    const RecordedEvent event = next("prints a line");
    if (event.kind != "print") stop(mismatch(event, "prints a line"));
    const std::string how = word(event, 0);
    if (how == "ok") return {};
    if (how == "error") return resultOfErrorText(field(event, 1));
    return failure(fileErrors::deviceFault);
}

// The limit is not applied again: the recording holds the bytes the game was given, and the word
// 'truncated' says whether they were cut.
Result<FileBytes> ReplayPlatform::readFile(const std::string& name, std::size_t) {
    const RecordedEvent event = next("reads the file '" + name + "'");
    // The kind is tested first, so that an event without fields is reported as a mismatch and not
    // as a line lacking a part.
    if (event.kind != "read" || field(event, 0) != name) stop(mismatch(event, "reads the file '" + name + "'"));
    const std::string how = word(event, 1);
    std::string text = field(event, 2);
    if (how == "error" && !text.empty()) return failure(std::move(text));
    return FileBytes{std::move(text), how == "truncated"};
}

Result<void> ReplayPlatform::replaceFile(const std::string& name, const std::string& bytes) {
    const RecordedEvent event = next("saves the file '" + name + "'");
    if (event.kind != "write" || field(event, 0) != name) stop(mismatch(event, "saves the file '" + name + "'"));
    if (word(event, 1) == "error") return resultOfErrorText(field(event, 2));
    // Different bytes mean that the replayed game has left the course of the recorded one, so it
    // stops here, before onSave can hand them on.
    if (field(event, 2) != bytes)
        stop("line " + std::to_string(event.line) + ": the game saves other bytes to '" + name +
             "' than the recording holds");
    if (onSave) onSave(name, bytes);
    return {};
}

Result<void> ReplayPlatform::removeFile(const std::string& name) {
    const RecordedEvent event = next("removes the file '" + name + "'");
    if (event.kind != "remove" || field(event, 0) != name) stop(mismatch(event, "removes the file '" + name + "'"));
    if (word(event, 1) == "ok") return {};
    return resultOfErrorText(field(event, 2));
}

// Compares the game's own ending with the next event. It returns failures instead of throwing, as
// no game is left to end. Only an 'exit' with the same status agrees; a signal or hangup still
// unread at this point is a mismatch.
Result<void> ReplayPlatform::finish(const ProgramExit& end) {
    const auto event = readEvent();
    if (!event) return failure(event.error());
    if (!*event) return {};  // recorded without its end: nothing to compare
    const std::string wanted = "ends with status " + std::to_string(end.status);
    const RecordedEvent& last = **event;
    if (last.kind != "end") return failure(mismatch(last, wanted));
    const auto how = wordOf(last, 0);
    if (!how) return failure(how.error());
    if (*how != "exit") return failure(mismatch(last, wanted));
    const auto status = wordOf(last, 1);
    if (!status) return failure(status.error());
    if (*status != std::to_string(end.status)) return failure(mismatch(last, wanted));
    return {};
}

void ScreenWriter::present(const Grid& grid) {
    // Only characters are compared, so a change of colour or cursor alone writes no screen.
    if (changedRuns(last_, grid, CellChange::character).empty()) return;
    last_ = grid;
    std::string text;
    for (int row = 1; row <= screenRows; ++row) text += rowText(grid, row) + "\n";
    std::fputs(text.c_str(), out_);
    // A line holding a form feed closes each screen, so a reader can tell where the next begins.
    std::fputs("\f\n", out_);
}

}  // namespace grulk
