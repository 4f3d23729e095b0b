// Benchmarks of the game logic, driven through the scripted platform.
#include <benchmark/benchmark.h>

#include <random>

#include "core/Game.h"
#include "core/LevelGenerator.h"
#include "records/SavedGameFormat.h"
#include "screen/ScriptedPlatform.h"

namespace {

void BM_GenerateLevel(benchmark::State& run) {
    ScriptedPlatform platform;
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

}  // namespace

BENCHMARK_MAIN();
