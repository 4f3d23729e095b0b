// The two records the whole game works on, and the constants that shape it.
#pragma once

#include <array>
#include <cmath>
#include <string>

constexpr int roomCount = 20;
constexpr int levelCount = 20;
constexpr int featureKindCount = 6;

enum RoomFeature : int {
    Treasure = 1,
    GrulkMagic = 2,
    GrulkGass = 3,
    Monster = 4,
    SecretDoor = 5,
    GrulkSlide = 6,
};

// Every field is a single-precision number or a text, in the order the
// saved-game file writes them.
struct GameState {
    float strength = 0;
    float speed = 0;
    float room = 0;
    float gold = 0;
    float experience = 0;
    std::string answerKey;
    std::string playerName;
    float level = 0;
    float loopJ = 0;
    float pauseDeadline = 0;
    float loopI = 0;
    float targetRoom = 0;
    float loopK = 0;
    float spare = 0;
    std::string commandKey;
    float genLoopA = 0;
    float genLoopB = 0;
    float genLoopC = 0;
    float genLoopD = 0;
    float genChance = 0;
};

// Room dimensions run 0..20 and the kind dimension 0..6; index 0 belongs to
// no room and stays 0.
struct LevelMap {
    std::array<std::array<float, roomCount + 1>, roomCount + 1> adjacent{};
    std::array<std::array<float, featureKindCount + 1>, roomCount + 1> roomFeature{};
    std::array<float, roomCount + 1> visited{};
    std::array<float, roomCount + 1> secretDoorTo{};
    std::array<float, roomCount + 1> monsterStrength{};
    std::array<float, roomCount + 1> monsterSpeed{};
    std::array<float, roomCount + 1> goldAmount{};

    bool has(int room, RoomFeature kind) const { return roomFeature[room][kind] == 1; }
};

// A number used as a room index: nearest whole number, ties to even, kept
// inside the arrays whatever the value (out-of-range values land on the
// unused entry 0).
inline int roomIndex(float value) {
    const double nearest = std::nearbyint(static_cast<double>(value));
    if (!(nearest >= 0 && nearest <= roomCount)) return 0;
    return static_cast<int>(nearest);
}

// INT of an expression evaluated in double precision; only the stored
// result is rounded to single precision.
inline float intOf(double value) { return static_cast<float>(std::floor(value)); }
