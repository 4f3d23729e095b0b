// The two records the whole game works on, and the constants that shape it.
#pragma once

#include <array>
#include <string>

namespace grulk {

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

// Every field is a single-precision number or a text; the saved-game file
// writes them in its own fixed order.
struct GameState {
    // The player.
    float strength = 0;
    float speed = 0;
    float room = 0;
    float gold = 0;
    float experience = 0;
    float level = 0;
    std::string playerName;
    // The last answers: the key of the last command and of the last question.
    std::string commandKey;
    std::string answerKey;
    float targetRoom = 0;  // the room typed for a move

    // Scratch fields: loop counters and working values of the screens, the
    // pauses and level generation. They play no part in the rules, but the
    // saved-game file records the values they are left with, so they are
    // kept here and written exactly as the code leaves them.
    float loopI = 0;
    float loopJ = 0;
    float loopK = 0;
    float pauseDeadline = 0;  // time of day at which the last pause was due to end
    float spare = 0;          // never written; saved as 0
    float genLoopA = 0;
    float genLoopB = 0;
    float genLoopC = 0;
    float genLoopD = 0;
    float genChance = 0;  // the feature chance last used by level generation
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

}  // namespace grulk
