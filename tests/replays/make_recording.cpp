// Makes a recording of the game played from a script of keys, on the scripted
// platform (a fake clock, the game's own generator from the seed), for the
// catalogue of recorded games.
// Usage: make_recording SEED KEYS-FILE OUT [START]
// In KEYS-FILE every byte is one key, a line end is Enter and '~' lets a
// timed wait run out. START starts the game with a saved game made here:
//   quake: level 1, rooms 1 and 2 joined and nothing else, for earthquakes
//   deep:  level 19, a GrulkSlide in room 1 and strength to spare
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "console/UniqueFile.h"
#include "core/Game.h"
#include "core/SavedGameFormat.h"
#include "recording/Recording.h"
#include "session/ProgramFlow.h"
#include "session/Session.h"
#include "support/ScriptedPlatform.h"

using namespace grulk;

namespace {

std::string startingGame(const std::string& kind) {
    GameState s;
    setStartValues(s);
    LevelMap map;
    if (kind == "quake") {
        map.adjacent[1][2] = map.adjacent[2][1] = 1;
        map.visited[1] = 1;
    } else if (kind == "deep") {
        s.level = 19;
        s.strength = s.speed = 5000;
        map.roomFeature[1][GrulkSlide] = 1;
        map.adjacent[1][2] = map.adjacent[2][1] = 1;
    } else {
        return {};
    }
    return savedGameText(s, map);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || argc > 5) {
        std::fputs("usage: make_recording SEED KEYS-FILE OUT [quake|deep]\n", stderr);
        return 2;
    }
    const auto seed = static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10));
    std::ifstream keysFile(argv[2], std::ios::binary);
    std::stringstream keys;
    keys << keysFile.rdbuf();

    ScriptedPlatform platform;
    platform.keepShown = false;
    platform.drawsAfterTape.emplace(seed);
    for (const char c : keys.str()) {
        if (c == '~') platform.idle();
        else if (c == '\n') platform.keys.emplace_back(1, '\r');
        else platform.keys.emplace_back(1, c);
    }
    StartOptions start;
    start.seed = seed;
    if (argc == 5) {
        const std::string saved = startingGame(argv[4]);
        if (saved.empty()) return std::fprintf(stderr, "make_recording: no start '%s'\n", argv[4]), 2;
        const std::string name = std::string(argv[4]) + ".grk";
        platform.files[name] = saved;
        start.load = name;
    }
    const UniqueFile out(std::fopen(argv[3], "w"));
    if (!out) return std::perror(argv[3]), 1;
    RecordingPlatform recorder(platform, out.get(), start);
    try {
        recorder.recordEnd(runSession(recorder, start).exit);
    } catch (const ScriptEnded&) {
        // The script ran out: the recording stops, as a crash would stop it.
    }
    return 0;
}
