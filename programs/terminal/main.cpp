// grulk: the dungeon game. With no option it starts a game in the terminal.
#include <cstdio>
#include <string>
#include <vector>

#include "console/Cp437.h"
#include "console/Version.h"
#include "programs/terminal/ScoreFile.h"
#include "programs/terminal/TerminalRun.h"
#include "session/CommandLine.h"

int main(int argc, char** argv) {
    using namespace grulk;
    auto parsed = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed) {
        std::fprintf(stderr, "grulk: %s\nTry 'grulk --help' for more information.\n",
                     printableText(parsed.error()).c_str());
        return 2;
    }
    Options options = *parsed;
    if (argc > 0 && std::string(argv[0]).find('/') != std::string::npos) options.invokedAs = argv[0];
    if (options.help) {
        std::fputs(usageText().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf(
            "grulk %s\nCopyright (C) 2026 the Grulk developers.\n"
            "Licence MIT: <https://opensource.org/license/mit>. This is free software: you are free\n"
            "to change and redistribute it. There is NO WARRANTY, to the extent permitted by law.\n",
            programVersion);
        return 0;
    }
    if (options.scores) {
        const auto path = scoreFilePath();
        if (!path) {
            std::fputs("no scores yet (no home folder to keep them in)\n", stdout);
            return 0;
        }
        std::fputs(bestScores(*path, options.all).c_str(), stdout);
        return 0;
    }
    if (options.watch) {
        const auto path = scoreFilePath();
        std::string problem = "there is no home folder with kept games";
        const std::string recording = path ? recordingAt(*path, *options.watch, problem) : std::string();
        if (recording.empty()) {
            std::fprintf(stderr, "grulk: %s\n", printableText(problem).c_str());
            return 1;
        }
        options.replay = recording;
    }
    if (options.replay) return replayInTerminal(options);
    return playInTerminal(options);
}
