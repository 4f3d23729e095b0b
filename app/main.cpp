// grulk: the dungeon game. Takes no arguments.
#include <cstdio>
#include <exception>
#include <optional>
#include <string>

#include "app/ProgramFlow.h"
#include "console/TerminalPlatform.h"
#include "console/TerminalSignals.h"
#include "core/Game.h"

int main(int argc, char**) {
    using namespace grulk;
    if (argc > 1) {
        std::fputs("usage: grulk\n", stderr);
        return 1;
    }
    std::optional<TerminalPlatform> platform;
    try {
        platform.emplace();
    } catch (const TerminalError& error) {
        platform.reset();
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    Console console(*platform);
    Game game(console);
    ProgramExit end{1};
    std::string failure;
    try {
        runGame(game);
    } catch (const ProgramExit& exit) {
        end = exit;
    } catch (const std::exception& error) {
        failure = error.what();
    }
    console.present();
    platform->close(end.status < 128 && failure.empty());
    if (!failure.empty()) std::fprintf(stderr, "grulk: %s\n", failure.c_str());
    if (end.signal != 0) dieBySignal(end.signal);
    return end.status;
}
