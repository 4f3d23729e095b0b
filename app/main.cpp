// grulk: the dungeon game. Takes no arguments.
#include <cstdio>
#include <exception>
#include <optional>
#include <string>

#include "core/Game.h"
#include "core/ProgramFlow.h"
#include "screen/TerminalPlatform.h"

int main(int argc, char**) {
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
    int status = 1;
    std::string failure;
    try {
        runGame(game);
    } catch (const ProgramExit& exit) {
        status = exit.status;
    } catch (const std::exception& error) {
        failure = error.what();
    }
    console.present();
    platform->close(status < 128 && failure.empty());
    if (!failure.empty()) std::fprintf(stderr, "grulk: %s\n", failure.c_str());
    return status;
}
