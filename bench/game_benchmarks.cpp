// Benchmarks of the game logic, driven through the scripted platform.
#include <cstdio>
#include <cstdlib>
#include <random>

#include <benchmark/benchmark.h>

#include "core/Game.h"
#include "core/LevelGenerator.h"
#include "core/SavedGameFormat.h"
#include "platforms/terminal/DiskFiles.h"
#include "records/SavedGame.h"
#include "support/ScriptedPlatform.h"

using namespace grulk;

namespace {

// A game on a generated level 7, its draws from a seeded generator.
struct GeneratedGame {
    // Members are built in this order, and the console takes the platform and the game takes the
    // console, so reordering them would pass on an object not yet built.
    ScriptedPlatform platform;
    Console console{platform};
    Game game{console};
    explicit GeneratedGame(std::uint32_t seed) {
        platform.keepShown = false;
        // Has to come before generateLevel below, which takes its draws from this platform. Each
        // benchmark gives a fixed seed, so its runs can be compared.
        platform.drawsAfterTape.emplace(seed);
        game.state.level = 7;
        game.state.room = 1;
        generateLevel(game.state, game.map, platform);
    }
};

void BM_GenerateLevel(benchmark::State& run) {
    GeneratedGame g(1);
    for (auto _ : run) {
        // State and map are reused and nothing reseeds the draws between passes, so the time is an
        // average over many levels.
        generateLevel(g.game.state, g.game.map, g.platform);
        benchmark::DoNotOptimize(g.game.map);
    }
}
BENCHMARK(BM_GenerateLevel);

void BM_SavedGameText(benchmark::State& run) {
    GeneratedGame g(2);
    for (auto _ : run) benchmark::DoNotOptimize(savedGameText(g.game.state, g.game.map));
}
BENCHMARK(BM_SavedGameText);

void BM_ReadSavedGameText(benchmark::State& run) {
    GeneratedGame g(3);
    // Built once outside the loop, so that only the reading is timed.
    const std::string text = savedGameText(g.game.state, g.game.map);
    for (auto _ : run) {
        GameState state;
        LevelMap map;
        benchmark::DoNotOptimize(readSavedGameText(text, state, map));
    }
}
BENCHMARK(BM_ReadSavedGameText);

// Saving and loading through the file system: write, fsync, rename; read and check.
void BM_SaveAndLoadFile(benchmark::State& run) {
    GeneratedGame g(4);
    const std::string text = savedGameText(g.game.state, g.game.map);
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
    char pattern[] = "/tmp/grulk-bench-XXXXXX";
    const std::string dir = mkdtemp(pattern);
    const std::string path = dir + "/bench.grk";
    for (auto _ : run) {
        if (!replaceFileOnDisk(path, text)) run.SkipWithError("save failed");
        const Result<FileBytes> file = readFileFromDisk(path, savedGameLimit);
        GameState state;
        LevelMap map;
        // An empty answer from readSavedGameText counts as success here.
        if (!file || !readSavedGameText(file->bytes, state, map).empty()) run.SkipWithError("load failed");
    }
    // The file goes first, since a directory can be removed only when it is empty.
    std::remove(path.c_str());
    std::remove(dir.c_str());
}
BENCHMARK(BM_SaveAndLoadFile)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
