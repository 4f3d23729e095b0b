// grulk: the dungeon game. With no option it starts a game in the terminal.
#include <cstdio>
#include <string>
#include <variant>
#include <vector>

#include "app/CommandLine.h"
#include "app/KeptFolders.h"
#include "app/ScoreFile.h"
#include "app/TerminalRun.h"
#include "console/Version.h"

int main(int argc, char** argv) {
    using namespace grulk;
    const auto parsed = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    // A usage error goes to standard error with status 2, while help that was asked for goes to
    // standard output with status 0.
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        std::fprintf(stderr, "grulk: %s\n%s", error->message.c_str(), usageText().c_str());
        return 2;
    }
    const Options& options = std::get<Options>(parsed);
    // The parser returns early for both --help and --version without checking combinations, so
    // these two must be handled before the other options; given both, help wins.
    if (options.help) {
        std::fputs(usageText().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("grulk %s\n", programVersion);
        return 0;
    }
    if (options.scores) {
        std::fputs(bestScores(dataFolder() + "/scores").c_str(), stdout);
        return 0;
    }
    // The parser has already refused --replay beside options that start a game, so the order of
    // these last two decides nothing else.
    if (options.replay) return replayInTerminal(options);
    return playInTerminal(options);
}
