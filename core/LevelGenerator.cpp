#include "core/LevelGenerator.h"

#include <cmath>

#include "core/Game.h"
#include "screen/PlayScreen.h"

namespace {

// The loop counters are the state's scratch fields, because a saved game
// records the values they are left with.

void clearLevel(Game& game) {
    GameState& s = game.state;
    LevelMap& map = game.map;
    for (s.loopI = 1; s.loopI <= roomCount; ++s.loopI) {
        const int r = static_cast<int>(s.loopI);
        map.visited[r] = 0;
        map.secretDoorTo[r] = 0;
        for (s.genLoopA = 1; s.genLoopA <= roomCount; ++s.genLoopA) map.adjacent[r][static_cast<int>(s.genLoopA)] = 0;
        for (s.genLoopB = 1; s.genLoopB <= featureKindCount; ++s.genLoopB)
            map.roomFeature[r][static_cast<int>(s.genLoopB)] = 0;
    }
}

// One whole number from INT(RND * range) + base.
float drawWhole(Game& game, double range, double base) {
    return static_cast<float>(std::floor(static_cast<double>(game.console.randomUniform()) * range) + base);
}

void makePassages(Game& game, int r) {
    GameState& s = game.state;
    int made = 0;
    for (s.genLoopC = 1; s.genLoopC <= static_cast<float>(r - 1); ++s.genLoopC) {
        const int j = static_cast<int>(s.genLoopC);
        if (game.console.randomUniform() < passageChance) {
            game.map.adjacent[r][j] = 1;
            game.map.adjacent[j][r] = 1;
            ++made;
        }
        if (made == passageLimit) break;
    }
}

void fillRoom(Game& game, int r) {
    GameState& s = game.state;
    LevelMap& map = game.map;
    const double level = s.level;
    for (s.genLoopD = 1; s.genLoopD <= featureKindCount; ++s.genLoopD) {
        const int k = static_cast<int>(s.genLoopD);
        s.genChance = featureChances[k];
        map.roomFeature[r][k] = game.console.randomUniform() < s.genChance ? 1 : 0;
    }
    if (map.has(r, SecretDoor)) {
        float d = drawWhole(game, 20, 1);
        if (d == static_cast<float>(r)) d = static_cast<float>(r - 1);
        map.secretDoorTo[r] = d;
    }
    if (map.has(r, Monster)) {
        map.monsterStrength[r] = static_cast<float>(static_cast<double>(drawWhole(game, 100, 10)) * level);
        map.monsterSpeed[r] = static_cast<float>(static_cast<double>(drawWhole(game, 100, 10)) * level);
    }
    map.goldAmount[r] = map.has(r, Treasure) ? static_cast<float>(static_cast<double>(drawWhole(game, 150, 51)) * level) : 0;
}

void joinRoomOne(Game& game) {
    GameState& s = game.state;
    bool joined = false;
    for (s.loopI = 1; s.loopI <= roomCount; ++s.loopI)
        if (game.map.adjacent[1][static_cast<int>(s.loopI)] == 1) joined = true;
    if (joined) return;
    const int u = static_cast<int>(drawWhole(game, 20, 1));
    game.map.adjacent[u][1] = 1;
    game.map.adjacent[1][u] = 1;
}

void placeGrulk(Game& game) {
    GameState& s = game.state;
    LevelMap& map = game.map;
    const int d = static_cast<int>(drawWhole(game, 20, 1));
    for (s.loopI = 1; s.loopI <= featureKindCount; ++s.loopI) map.roomFeature[d][static_cast<int>(s.loopI)] = 0;
    map.roomFeature[d][Treasure] = 1;
    map.roomFeature[d][Monster] = 1;
    map.monsterStrength[d] = grulkStrength;
    map.monsterSpeed[d] = grulkStrength;
    map.goldAmount[d] = grulkGold;

    game.console.setCursor(18, 31);
    game.console.printText("Grulk in room", false);
    game.console.printNumber(static_cast<float>(d), false);
    game.console.printText(".", true);
    pressAnyKey(game);

    map.roomFeature[1][SecretDoor] = 1;
    map.secretDoorTo[1] = static_cast<float>(d);
    map.roomFeature[d][SecretDoor] = 1;
    map.secretDoorTo[d] = 1;
}

}  // namespace

void generateLevel(Game& game) {
    GameState& s = game.state;
    game.console.present();  // the messages of the callers stand while the level is built
    clearLevel(game);
    for (s.loopK = 1; s.loopK <= roomCount; ++s.loopK) {
        const int r = static_cast<int>(s.loopK);
        makePassages(game, r);
        if (r != 1) fillRoom(game, r);
    }
    joinRoomOne(game);
    if (s.level == grulkLevel) placeGrulk(game);
}
