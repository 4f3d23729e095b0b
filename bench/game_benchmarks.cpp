// Benchmarks of the game logic, driven through the scripted platform.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>

#include "core/Game.h"
#include "core/LevelGenerator.h"
#include "records/SavedGame.h"
#include "records/SavedGameFormat.h"
#include "screen/ScriptedPlatform.h"

namespace {

void BM_GenerateLevel(benchmark::State& run) {
    ScriptedPlatform platform;
    platform.keepShown = false;
    platform.drawsAfterTape.emplace(1);
    Console console(platform);
    Game game(console);
    game.state.level = 7;
    for (auto _ : run) {
        generateLevel(game);
        benchmark::DoNotOptimize(game.map);
    }
}
BENCHMARK(BM_GenerateLevel);

void BM_SavedGameText(benchmark::State& run) {
    ScriptedPlatform platform;
    platform.drawsAfterTape.emplace(2);
    Console console(platform);
    Game game(console);
    game.state.level = 7;
    generateLevel(game);
    for (auto _ : run) benchmark::DoNotOptimize(savedGameText(game.state, game.map));
}
BENCHMARK(BM_SavedGameText);

void BM_ReadSavedGameText(benchmark::State& run) {
    ScriptedPlatform platform;
    platform.drawsAfterTape.emplace(3);
    Console console(platform);
    Game game(console);
    game.state.level = 7;
    game.state.room = 1;
    generateLevel(game);
    const std::string text = savedGameText(game.state, game.map);
    for (auto _ : run) {
        GameState state;
        LevelMap map;
        benchmark::DoNotOptimize(readSavedGameText(text, state, map));
    }
}
BENCHMARK(BM_ReadSavedGameText);

// Saving and loading through the file system: write, fsync, rename; read and check.
void BM_SaveAndLoadFile(benchmark::State& run) {
    ScriptedPlatform platform;
    platform.drawsAfterTape.emplace(4);
    Console console(platform);
    Game game(console);
    game.state.level = 7;
    game.state.room = 1;
    generateLevel(game);
    const std::string text = savedGameText(game.state, game.map);
    char pattern[] = "/tmp/grulk-bench-XXXXXX";
    const std::string path = std::string(mkdtemp(pattern)) + "/bench.grk";
    for (auto _ : run) {
        if (!writeSavedGameFile(path, text).empty()) run.SkipWithError("save failed");
        std::string bytes;
        GameState state;
        LevelMap map;
        if (!readSavedGameFile(path, bytes).empty() || !readSavedGameText(bytes, state, map).empty())
            run.SkipWithError("load failed");
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_SaveAndLoadFile)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
