// grulk-server: the shared board. Verifies every game sent by replaying it,
// keeps it in SQLite or in a PostgreSQL database that several servers share,
// and serves the board and the page.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "board/Board.h"
#include "console/Version.h"
#include "programs/server/Server.h"

namespace {

// Goes to standard output for --help, and to standard error behind the message when an option is
// refused. The defaults named here are set in ServerOptions and in main, so change them together.
const char* const usage =
    "usage: grulk-server [options]\n"
    "  --listen ADDRESS      address to listen on (default 127.0.0.1)\n"
    "  --port N              port (default 8631; 0 picks a free one)\n"
    "  --data FOLDER         the board's folder: its database board.sqlite (default .)\n"
    "  --site FOLDER         the page's precompressed site (default build-web/site when there)\n"
    "  --trust-proxy ADDRESS believe this proxy's X-Forwarded-For\n"
    "  --replays N           replays at once (default one a core)\n"
    "  --queue N             replays waiting beyond those (default twice as many)\n"
    "  --recording-budget B  bytes of recordings kept; beyond it scores only\n"
    "  --allow-root          run even as root (refused otherwise)\n"
    "  --remove-game ID      remove a game, then exit\n"
    "  --remove-name NAME    remove a name and all its games, then exit\n"
    "  --refuse-name NAME    refuse a name from now on, then exit\n"
    "  --allow-name NAME     take a name off the refused list, then exit\n"
    "  --refused-names       list the refused names, then exit\n"
    "  --backup FILE         copy the running board's database into FILE, then exit\n"
    "  --version, --help\n";

// Returns the exit status, so that main can report and leave in one statement.
int fail(const std::string& text) {
    std::fprintf(stderr, "grulk-server: %s\n", text.c_str());
    return 1;
}

// Digits only: a sign, a blank or an empty text gives nothing. The cap of 15 characters keeps the
// number well inside long long, so stoll cannot throw; leading zeros count towards it.
std::optional<long long> wholeNumber(const std::string& text) {
    if (text.empty() || text.size() > 15 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoll(text);
}

}  // namespace

// Reads all the options before it touches the disk, then checks for root, opens the board, and
// either carries out one maintenance command or serves. Each way out gives 0 for success and 1 for
// failure.
int main(int argc, char** argv) {
    grulk::ServerOptions options;
    std::string data = ".";
    std::optional<std::string> database;
    bool allowRoot = false;
    std::optional<long long> budget;
    // Optional, so that an option given with an empty value still differs from one not given.
    std::optional<std::string> removeGame, removeName, refuseName, allowName, backup;
    bool listRefused = false;
    std::optional<std::string> site;
    const std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("grulk-server %s\n", grulk::programVersion);
            return 0;
        }
        if (arg == "--allow-root") {
            allowRoot = true;
            continue;
        }
        if (arg == "--refused-names") {
            listRefused = true;
            continue;
        }
        // Options without a value have to be handled above this line, since from here on the next
        // argument is taken as the value. An unknown option in last place also ends here, hence
        // the message that names both causes.
        if (i + 1 >= args.size()) return fail("unknown option or missing value: " + arg + "\n" + usage);
        // Moving i on keeps the value from being read as an option; even a value that begins with
        // "--" is taken as it stands.
        const std::string& value = args[++i];
        // The largest bound passed in is 65535, so the cast to int loses nothing. Zero is a number
        // like any other here, because the tests below ask whether there is a value, not whether
        // it is nonzero.
        const auto count = [&](long long most) -> std::optional<int> {
            const auto n = wholeNumber(value);
            if (!n || *n > most) return std::nullopt;
            return static_cast<int>(*n);
        };
        // A number that is malformed or too large makes its own condition false and falls through
        // to the last branch: "--port 70000" matches no case and is reported as a bad value, while
        // "--port 0" is accepted.
        if (arg == "--listen") options.address = value;
        else if (arg == "--port" && count(65535)) options.port = static_cast<std::uint16_t>(*count(65535));
        else if (arg == "--data") data = value;
        else if (arg == "--database") database = value;
        else if (arg == "--site") site = value;
        else if (arg == "--trust-proxy") options.trustedProxy = value;
        else if (arg == "--replays" && count(256)) options.replays = *count(256);
        else if (arg == "--queue" && count(4096)) options.queued = *count(4096);
        else if (arg == "--recording-budget" && wholeNumber(value)) budget = wholeNumber(value);
        else if (arg == "--remove-game" && wholeNumber(value)) removeGame = value;
        else if (arg == "--remove-name") removeName = value;
        else if (arg == "--refuse-name") refuseName = value;
        else if (arg == "--allow-name") allowName = value;
        else if (arg == "--backup") backup = value;
        else return fail("unknown option or bad value: " + arg + " " + value + "\n" + usage);
    }
    // The board needs no privilege: it refuses to hold any it was given.
    if ((geteuid() == 0 || getuid() == 0) && !allowRoot)
        return fail("refusing to run as root: run it as an unprivileged user (or pass --allow-root)");

    // Given an error_code, the filesystem calls below return on failure where they would otherwise
    // throw.
    std::error_code error;
    // With --database the value is used as given, --data plays no part and no folder is created.
    if (!database) {
        std::filesystem::create_directories(data, error);
        database = (std::filesystem::path(data) / "board.sqlite").string();
    }
    // serveBoard takes the board by reference, so it stays in main's scope until serving is over.
    grulk::Result<grulk::Board> board = grulk::Board::open(*database);
    if (!board) return fail(board.error());
    // Without the option the board keeps the budget it opened with; a budget of 0 is still passed
    // on.
    if (budget) board->setRecordingBudget(*budget);

    // Each command below returns whatever its outcome, so when several are given only the first in
    // this order runs, and none of them starts the server.
    if (removeGame) {
        // stoll cannot throw here, as the option was accepted only if wholeNumber could read it.
        // An error and a game that is not there get different messages but the same exit status.
        const auto removed = board->removeGame(std::stoll(*removeGame));
        if (!removed) return fail(removed.error());
        if (!*removed) return fail("no game " + *removeGame);
        return 0;
    }
    if (removeName) {
        const auto removed = board->removeName(*removeName);
        if (!removed) return fail(removed.error());
        if (!*removed) return fail("no name " + *removeName);
        return 0;
    }
    if (refuseName) {
        // Only an error is reported; there is no "nothing to do" outcome as there is for the
        // removals.
        const auto refused = board->refuseName(*refuseName);
        return refused ? 0 : fail(refused.error());
    }
    if (allowName) {
        const auto allowed = board->allowName(*allowName);
        if (!allowed) return fail(allowed.error());
        if (!*allowed) return fail("the name " + *allowName + " was not refused");
        return 0;
    }
    if (listRefused) {
        const auto names = board->refusedNames();
        if (!names) return fail(names.error());
        for (const std::string& name : *names) std::printf("%s\n", name.c_str());
        // printf may only have filled the buffer, so a full disk can first show at the flush;
        // checking it keeps a cut list from ending with status 0.
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (backup) {
        const auto copied = board->backup(*backup);
        return copied ? 0 : fail(copied.error());
    }
    // A folder given with --site is passed on without a look at whether it exists. The default is
    // relative to the working directory and used only if it is a folder there; otherwise
    // options.site stays empty.
    if (site) options.site = *site;
    else if (std::filesystem::is_directory("build-web/site", error)) options.site = "build-web/site";
    // Blocks for as long as the server runs, so status 0 follows only a serving that ended without
    // an error.
    const grulk::Result<void> served = grulk::serveBoard(*board, options);
    if (!served) return fail(served.error());
    return 0;
}
