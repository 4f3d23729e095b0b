/*
 * Builds a maze of twenty rooms from a stream of random draws. generateLevel wipes the map, takes
 * the rooms in rising order for passages, features and contents, then makes sure of a passage for
 * room 1 and, on level 20, places the Grulk. Adding, dropping or reordering a draw shifts those
 * after it, so the same seed gives another maze.
 */
#include "core/LevelGenerator.h"

#include <cmath>

#include "core/Arithmetic.h"

namespace grulk {

namespace {

// The loop counters are the state's scratch fields, because a saved game
// records the values they are left with.
struct Generation {
    GameState& s;
    LevelMap& map;
    RandomSource& random;

    float draw() { return random.randomUniform(); }

    // One whole number from INT(RND * range) + base.
    float drawWhole(double range, double base) {
        // With range 20 and base 1, a draw of 0.5 gives floor(10) + 1 = 11.
        return stored(std::floor(static_cast<double>(draw()) * range) + base);
    }

    // Monster strength and speed are not cleared, so a room that draws no monster keeps the
    // numbers it had before.
    void clearLevel() {
        for (s.loopI = 1; s.loopI <= roomCount; ++s.loopI) {
            const int r = static_cast<int>(s.loopI);
            map.visited[r] = 0;
            map.secretDoorTo[r] = 0;
            for (s.genLoopA = 1; s.genLoopA <= roomCount; ++s.genLoopA)
                map.adjacent[r][static_cast<int>(s.genLoopA)] = 0;
            for (s.genLoopB = 1; s.genLoopB <= featureKindCount; ++s.genLoopB)
                map.roomFeature[r][static_cast<int>(s.genLoopB)] = 0;
        }
    }

    // Tries only lower-numbered rooms, so a pair is drawn for once at most. The limit counts the
    // passages made in this call; higher rooms can still add theirs to r later.
    void makePassages(int r) {
        int made = 0;
        for (s.genLoopC = 1; s.genLoopC <= static_cast<float>(r - 1); ++s.genLoopC) {
            const int j = static_cast<int>(s.genLoopC);
            if (draw() < passageChance) {
                map.adjacent[r][j] = 1;
                map.adjacent[j][r] = 1;
                ++made;
            }
            if (made == passageLimit) break;
        }
    }

    void drawFeatures(int r) {
        for (s.genLoopD = 1; s.genLoopD <= featureKindCount; ++s.genLoopD) {
            const int k = static_cast<int>(s.genLoopD);
            s.genChance = featureChances[k];
            map.roomFeature[r][k] = draw() < s.genChance ? 1 : 0;
        }
    }

    // What the room's features bring; room 1 has none, so its gold becomes 0.
    void fillRoom(int r) {
        const double level = s.level;
        if (map.has(r, SecretDoor)) {
            float d = drawWhole(20, 1);
            // A door into its own room leads to the room before: in room 7, a 7 becomes 6. Room 1
            // has no door yet, so 0 cannot result.
            if (d == static_cast<float>(r)) d = static_cast<float>(r - 1);
            map.secretDoorTo[r] = d;
        }
        if (map.has(r, Monster)) {
            map.monsterStrength[r] = stored(static_cast<double>(drawWhole(100, 10)) * level);
            map.monsterSpeed[r] = stored(static_cast<double>(drawWhole(100, 10)) * level);
        }
        map.goldAmount[r] = map.has(r, Treasure) ? stored(static_cast<double>(drawWhole(150, 51)) * level) : 0;
    }

    // Must run after the room loop, because room 1 gets its passages in the higher rooms' turns.
    void joinRoomOne() {
        bool joined = false;
        for (s.loopI = 1; s.loopI <= roomCount; ++s.loopI)
            if (map.adjacent[1][static_cast<int>(s.loopI)] == 1) joined = true;
        if (joined) return;
        const int u = static_cast<int>(drawWhole(20, 1));
        map.adjacent[u][1] = 1;
        map.adjacent[1][u] = 1;
    }

    // Must follow the filling of the rooms, which would overwrite the strength, speed and gold set
    // here. The two secret doors link room d and room 1.
    int placeGrulk() {
        const int d = static_cast<int>(drawWhole(20, 1));
        for (s.loopI = 1; s.loopI <= featureKindCount; ++s.loopI) map.roomFeature[d][static_cast<int>(s.loopI)] = 0;
        map.roomFeature[d][Treasure] = 1;
        map.roomFeature[d][Monster] = 1;
        map.monsterStrength[d] = grulkStrength;
        map.monsterSpeed[d] = grulkStrength;
        map.goldAmount[d] = grulkGold;
        map.roomFeature[1][SecretDoor] = 1;
        map.secretDoorTo[1] = static_cast<float>(d);
        map.roomFeature[d][SecretDoor] = 1;
        map.secretDoorTo[d] = 1;
        return d;
    }
};

}  // namespace

std::optional<int> generateLevel(GameState& state, LevelMap& map, RandomSource& random) {
    Generation g{state, map, random};
    g.clearLevel();
    for (state.loopK = 1; state.loopK <= roomCount; ++state.loopK) {
        const int r = static_cast<int>(state.loopK);
        g.makePassages(r);
        if (r != 1) g.drawFeatures(r);
        g.fillRoom(r);
    }
    g.joinRoomOne();
    if (state.level == grulkLevel) return g.placeGrulk();
    return std::nullopt;
}

}  // namespace grulk
