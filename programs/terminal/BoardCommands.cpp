/*
 * Carries out the board commands: play the day's game, send a kept game, list the board, show or
 * take a secret. Each turns the options into an address first; the daily game and the list then go
 * through askBoard, while sending calls callBoard itself, as it accepts a second status. The names
 * file joins the commands: a send or a taken secret rewrites it through keepName, and later sends
 * look up their name and secret in it by the board's address text. Exit status 2 stands for wrong
 * or missing input, 1 for a failure on the way.
 */
#include "programs/terminal/BoardCommands.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "console/Cp437.h"
#include "console/JsonText.h"
#include "platforms/terminal/DiskFiles.h"
#include "programs/terminal/BoardClient.h"
#include "programs/terminal/KeptFolders.h"
#include "programs/terminal/KeptStore.h"
#include "programs/terminal/TerminalRun.h"

namespace grulk {

namespace {

// Goes to stderr, which leaves stdout to the results, so a list or a secret can be piped. The text
// may quote the board's answer, and is passed as an argument so that a '%' in it is not taken as a
// format.
void say(const std::string& text) { std::fprintf(stderr, "grulk: %s\n", printableText(text).c_str()); }

// The names this player sends under, a line each: the board's address, the
// name and its secret ("-" until the board gave one), the last used last.
constexpr const char* namesFileName = "board-names";
constexpr std::size_t namesFileLimit = 64 * 1024;

struct KeptName {
    std::string board;
    std::string name;
    std::string secret;  // empty: none yet
};

std::string namesFile() {
    const std::string folder = dataFolder();
    return folder.empty() ? std::string() : folder + "/" + namesFileName;
}

// A missing file is an empty list, so that a first send works. Another read error must stay an
// error: keepName rewrites the whole file from this list, and an empty one would wipe the names on
// disk.
Result<std::vector<KeptName>> readNames(const std::string& path) {
    std::vector<KeptName> names;
    const Result<FileBytes> read = readFileFromDisk(path, namesFileLimit);
    if (!read) {
        if (access(path.c_str(), F_OK) != 0) return names;  // none kept yet
        return failure(path + ": " + read.error());
    }
    const std::string& bytes = read->bytes;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t end = std::min(bytes.find('\n', at), bytes.size());
        const std::string line = bytes.substr(at, end - at);
        at = end + 1;
        const std::size_t first = line.find('\t');
        const std::size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
        // A line with fewer than two tabs is no entry. It is left out of the list, and so out of
        // the file at the next keepName.
        if (second == std::string::npos) continue;
        const std::string secret = line.substr(second + 1);
        names.push_back(
            {line.substr(0, first), line.substr(first + 1, second - first - 1), secret == "-" ? "" : secret});
    }
    return names;
}

// Writes the whole list anew. Tabs and line feeds are the separators and nothing is escaped, so no
// field may hold either.
Result<void> writeNames(const std::string& path, const std::vector<KeptName>& names) {
    if (std::string error = makeFolder(path.substr(0, path.find_last_of('/'))); !error.empty()) return failure(error);
    std::string text;
    for (const KeptName& kept : names)
        text += kept.board + "\t" + kept.name + "\t" + (kept.secret.empty() ? "-" : kept.secret) + "\n";
    if (const Result<void> written = replacePrivateFileOnDisk(path, text); !written)
        return failure(path + ": " + written.error());
    return {};
}

// The name kept for this board: the one asked for, else the last one used.
std::optional<KeptName> keptName(const std::vector<KeptName>& names, const std::string& board,
                                 const std::optional<std::string>& asked) {
    // Walks backwards because the last used is last: with ann, then cid kept for one board, no
    // name asked gives cid, and asking for ann gives ann.
    for (auto it = names.rbegin(); it != names.rend(); ++it)
        if (it->board == board && (!asked || it->name == *asked)) return *it;
    return std::nullopt;
}

// Keeps the name (and its secret, when given) as the last one used for this board.
Result<void> keepName(const std::string& path, const KeptName& kept) {
    auto names = readNames(path);
    if (!names) return Failure{names.error()};
    // An empty secret means none is new, so the one on file is carried over; a given secret
    // replaces it. The entry then moves to the end, which makes it the default for its board.
    std::string secret = kept.secret;
    std::vector<KeptName> others;
    for (const KeptName& name : *names) {
        if (name.board == kept.board && name.name == kept.name) {
            if (secret.empty()) secret = name.secret;
        } else {
            others.push_back(name);
        }
    }
    others.push_back({kept.board, kept.name, secret});
    return writeNames(path, others);
}

// The range from ' ' to '~' also shuts out the tab and the line feed that would break the names
// file. Bytes of UTF-8 beyond ASCII fail whether char is signed (below ' ') or not (above '~').
bool isBoardName(const std::string& name) {
    if (name.empty() || name.size() > 20 || name.front() == ' ' || name.back() == ' ') return false;
    for (const char c : name)
        if (c < ' ' || c > '~') return false;
    return true;
}

std::optional<BoardAddress> addressOrSay(const Options& options) {
    auto address = boardAddress(boardUrl(options));
    if (!address) {
        say(address.error());
        return std::nullopt;
    }
    return *address;
}

// The error the board gave, else its status.
std::string refusalOf(const BoardAnswer& answer) {
    // The body need not be JSON, for example when a proxy answers. A 503 without an error text but
    // with Retry-After 5 reads: it answered 503 (try again in 5 s).
    const auto body = readJson(answer.body);
    std::string reason = body ? (*body)["error"].text : "";
    if (reason.empty()) reason = "it answered " + std::to_string(answer.status);
    if (!answer.retryAfter.empty()) reason += " (try again in " + answer.retryAfter + " s)";
    return reason;
}

// Gives a value only for status 200 with a JSON object; otherwise the reason is said here, so
// callers just return.
std::optional<JsonValue> askBoard(const BoardAddress& address, const BoardRequest& request) {
    const auto answer = callBoard(address, request);
    if (!answer) {
        say(answer.error());
        return std::nullopt;
    }
    if (answer->status != 200) {
        say("the board at " + address.text + " refused: " + refusalOf(*answer));
        return std::nullopt;
    }
    auto body = readJson(answer->body);
    if (!body || body->kind != JsonValue::Kind::object) {
        say("the board at " + address.text + " gave an answer that is not JSON");
        return std::nullopt;
    }
    return std::move(*body);
}

struct Day {
    std::string day;
    std::uint32_t seed = 0;
};

std::optional<Day> askDay(const BoardAddress& address) {
    const auto body = askBoard(address, {.target = "/api/daily"});
    if (!body) return std::nullopt;
    const auto seed = (*body)["seed"].whole();
    const std::string day = (*body)["day"].text;
    // The range is checked before the cast, which would turn 4294967296 into seed 0 without a
    // word.
    if (!seed || *seed < 0 || *seed > 4294967295LL || day.size() != 10) {
        say("the board at " + address.text + " gave no day and seed");
        return std::nullopt;
    }
    return Day{day, static_cast<std::uint32_t>(*seed)};
}

std::string bare(const JsonValue& value) { return printableText(value.text); }

}  // namespace

std::string boardUrl(const Options& options) {
    // An empty GRULK_SERVER counts as unset, but an empty --server is taken as given and fails in
    // boardAddress.
    if (options.server) return *options.server;
    const char* fromEnvironment = std::getenv("GRULK_SERVER");
    if (fromEnvironment != nullptr && fromEnvironment[0] != '\0') return fromEnvironment;
    return defaultBoard;
}

std::optional<std::string> whyNotSendable(const std::string& recording) {
    std::size_t at = 0;
    for (int line = 1; at < recording.size(); ++line) {
        const std::size_t end = std::min(recording.find('\n', at), recording.size());
        const std::string_view text = std::string_view(recording).substr(at, end - at);
        at = end + 1;
        if (line == 4 && text != "load -") return "it started from a saved game, which can hold any values";
        const std::size_t blank = text.find(' ');
        if (line > 4 && blank != std::string_view::npos && text.substr(blank + 1).rfind("read ", 0) == 0)
            return "it read a file during play (L), which can hold any values";
    }
    return std::nullopt;
}

int playDaily(const Options& options) {
    const auto address = addressOrSay(options);
    if (!address) return 2;
    const auto day = askDay(*address);
    if (!day) return 1;
    Options daily = options;
    daily.seed = day->seed;
    const int status = playInTerminal(daily);
    if (status != 0) return status;
    std::printf("grulk: that was the game of %s (seed %u) of the board at %s: grulk --send P sends it.\n",
                day->day.c_str(), day->seed, address->text.c_str());
    return status;
}

int sendKeptGame(const Options& options) {
    const auto address = addressOrSay(options);
    if (!address) return 2;
    if (options.boardName && !isBoardName(*options.boardName)) {
        say("a board's name is 1 to 20 printable ASCII characters, no blank at either end");
        return 2;
    }
    const std::string names = namesFile();
    if (names.empty()) {
        say("there is no home folder with kept games");
        return 1;
    }
    auto kept = readNames(names);
    if (!kept) {
        say(kept.error());
        return 1;
    }
    const auto sender = keptName(*kept, address->text, options.boardName);
    // A name new to this board has no sender entry: it goes out with no secret, and the answer may
    // bring one. With no name asked, the last one used here serves; with neither, the command
    // stops before it reads the kept games.
    const std::string name = options.boardName ? *options.boardName : sender ? sender->name : "";
    if (name.empty()) {
        say("the board lists a game under a name you choose: grulk --send " + std::to_string(*options.send) +
            " --board-name NAME (kept for the next sends)");
        return 2;
    }

    const auto place = keptGamesPlace();
    if (!place) {
        say("there is no home folder with kept games");
        return 1;
    }
    std::vector<std::string> notes;
    auto store = readKeptGames(*place, notes);
    for (const std::string& note : notes) say(note);
    if (!store) {
        say("the kept games cannot be read: " + store.error());
        return 1;
    }
    const auto recording = (*store)->recordingAt(*options.send);
    // Releases the store before the call to the board, which by default may wait up to 30 s.
    store->reset();
    if (!recording) {
        say(recording.error());
        return 1;
    }
    const std::string which = "kept game " + std::to_string(*options.send);
    if (const auto why = whyNotSendable(*recording)) {
        say(which + " is not for the board: " + *why);
        return 1;
    }

    BoardRequest request{.post = true,
                         .target = "/api/games",
                         .body = "{\"name\":" + jsonString(name) + ",\"recording\":" + jsonString(*recording) + "}",
                         .secret = sender ? sender->secret : ""};
    const auto answer = callBoard(*address, request);
    if (!answer) {
        say(answer.error());
        return 1;
    }
    // Both statuses mean the board has the game; the alreadyKept field, not the status, chooses
    // the wording below.
    if (answer->status != 200 && answer->status != 201) {
        say("the board at " + address->text + " refused " + which + ": " + refusalOf(*answer));
        return 1;
    }
    const auto body = readJson(answer->body);
    // The board has accepted the game by now, so the message says it was kept although the exit
    // status is 1.
    if (!body || !(*body)["place"].whole()) {
        say("the board at " + address->text + " kept " + which + " but its answer is not JSON");
        return 1;
    }
    const JsonValue& game = *body;
    std::printf("grulk: %s %s place %s on the board's %s under %s: it scored %s, ending in %s%s.\n", which.c_str(),
                game["alreadyKept"].text == "true" ? "was already" : "is", bare(game["place"]).c_str(),
                bare(game["board"]).c_str(), printableText(name).c_str(), bare(game["score"]).c_str(),
                bare(game["ending"]).c_str(), game["furtherTry"].text == "true" ? " (a further try of the day)" : "");
    const std::string secret = game["secret"].text;
    // Done even when no secret came: keepName then retains the old one and marks this name as the
    // last used.
    if (auto keptNow = keepName(names, {address->text, name, secret}); !keptNow) {
        say("the name is not kept: " + keptNow.error());
        // A secret shown once and lost would lose the name: it is shown here instead.
        if (!secret.empty())
            std::printf("grulk: %s's secret: %s (keep it: grulk --take-secret)\n", name.c_str(), secret.c_str());
        return 1;
    }
    if (!secret.empty())
        std::printf("grulk: the board gave %s a secret, kept in %s: grulk --secret shows it.\n",
                    printableText(name).c_str(), names.c_str());
    // printf may only fill a buffer, so a full disk or a closed pipe can show first at the flush;
    // the exit status must tell a script.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int listBoard(const Options& options) {
    const auto address = addressOrSay(options);
    if (!address) return 2;
    std::string target = "/api/board";
    std::string title = "all time";
    if (options.daily) {
        const auto day = askDay(*address);
        if (!day) return 1;
        target += "?day=" + day->day;
        title = day->day + " (seed " + std::to_string(day->seed) + ")";
    }
    const auto body = askBoard(*address, {.target = target});
    if (!body) return 1;
    const JsonValue& games = (*body)["games"];
    std::printf("%s\n\n", printableText("The board at " + address->text + ", " + title).c_str());
    if (games.items.empty()) {
        std::puts("no games yet");
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    std::printf("%7s  %-14s  %-8s  %5s  %-20s  %s\n", "", "Score", "Ended", "Level", "Name", "Seed");
    for (const JsonValue& game : games.items)
        std::printf("%7s  %-14s  %-8s  %5s  %-20s  %s%s\n", bare(game["place"]).c_str(), bare(game["score"]).c_str(),
                    bare(game["ending"]).c_str(), bare(game["level"]).c_str(), bare(game["name"]).c_str(),
                    bare(game["seed"]).c_str(), game["furtherTry"].text == "true" ? "  a further try" : "");
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int showSecret(const Options& options) {
    const auto address = addressOrSay(options);
    if (!address) return 2;
    const std::string names = namesFile();
    // No data folder is treated like no names, so both end in the message that no secret is kept.
    auto kept = names.empty() ? Result<std::vector<KeptName>>(std::vector<KeptName>{}) : readNames(names);
    if (!kept) {
        say(kept.error());
        return 1;
    }
    const auto found = keptName(*kept, address->text, options.boardName);
    if (!found || found->secret.empty()) {
        say("no secret is kept for " + (options.boardName ? *options.boardName : std::string("a name")) + " at " +
            address->text);
        return 1;
    }
    std::printf("%s\t%s\n", printableText(found->name).c_str(), found->secret.c_str());
    return std::fflush(stdout) == 0 ? 0 : 1;
}

namespace {

// A line from standard input; not echoed when it is a terminal.
std::optional<std::string> secretFromInput(const std::string& name) {
    termios before{};
    const bool terminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &before) == 0;
    if (terminal) {
        std::fprintf(stderr, "%s's secret: ", printableText(name).c_str());
        termios quiet = before;
        // Only ECHO is cleared, so line editing still works. TCSAFLUSH drops what was typed before
        // the prompt and not yet read.
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    const bool got = static_cast<bool>(std::getline(std::cin, line));
    if (terminal) {
        // Comes before the test of got, so the echo is back at end of input too. The line feed
        // stands in for the Enter that was not shown.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &before);
        std::fputc('\n', stderr);
    }
    // nullopt is end of input with nothing read; a blank line gives an empty string. Trailing
    // blanks and a '\r' are cut, as they would fail takeSecret's length test.
    if (!got) return std::nullopt;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
}

}  // namespace

int takeSecret(const Options& options) {
    const auto address = addressOrSay(options);
    if (!address) return 2;
    const std::string names = namesFile();
    if (names.empty()) {
        say("there is no home folder to keep the secret in");
        return 1;
    }
    // Read before the secret is asked for, so an unreadable file is reported before the player
    // types.
    auto kept = readNames(names);
    if (!kept) {
        say(kept.error());
        return 1;
    }
    const auto found = keptName(*kept, address->text, options.boardName);
    const std::string name = options.boardName ? *options.boardName : found ? found->name : "";
    if (!isBoardName(name)) {
        say("whose secret: grulk --take-secret --board-name NAME");
        return 2;
    }
    const auto secret = secretFromInput(name);
    // Exactly 32 characters, lower case only: 31 digits or an 'A' is refused.
    if (!secret || secret->size() != 32 || secret->find_first_not_of("0123456789abcdef") != std::string::npos) {
        say("a secret is 32 digits 0-9 and a-f, on standard input");
        return 2;
    }
    if (auto keptNow = keepName(names, {address->text, name, *secret}); !keptNow) {
        say(keptNow.error());
        return 1;
    }
    std::printf("grulk: %s's secret for the board at %s is kept in %s.\n", printableText(name).c_str(),
                address->text.c_str(), names.c_str());
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace grulk
