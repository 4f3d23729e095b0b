// Moving through passages and secret doors, the cost of a move, and the
// hazards of the room being left.
#include "commands/Actions.h"
#include "core/Game.h"
#include "core/LevelGenerator.h"
#include "records/Endings.h"
#include "screen/PlayScreen.h"

namespace {

constexpr float messagePause = 3;
constexpr float hazardChance = 0.215f;
constexpr float earthquakeChance = 0.01f;

void sneakThrough(Game& game) {
    clearMessages(game);
    message(game, 18, 31, "You snuck through!");
    pauseSeconds(game, messagePause);
    clearMessages(game);
}

// Waits, without echo, until S or N is pressed; true for S.
bool choosesSecretDoor(Game& game) {
    message(game, 18, 31, "[S]ecret or [N]ormal?");
    for (;;) {
        const std::string key = upperCase(game.console.waitKey());
        if (key == "S") return true;
        if (key == "N") return false;
    }
}

void halve(float& value) { value = intOf(static_cast<double>(value) / 2); }

}  // namespace

void moveTo(Game& game) {
    GameState& s = game.state;
    LevelMap& map = game.map;
    const int room = game.room();
    const int target = roomIndex(s.targetRoom);
    const bool passage = map.adjacent[room][target] == 1;
    const bool secret = map.secretDoorTo[room] == s.targetRoom;

    if (!passage && !secret) {
        message(game, 18, 31, "You can't move there.");
        pauseSeconds(game, messagePause);
        clearMessages(game);
        payMoveCost(game);
    } else {
        if (secret && !passage) {
            sneakThrough(game);
        } else if (secret) {
            if (choosesSecretDoor(game)) {
                sneakThrough(game);
            } else {
                rollHazards(game);
                clearMessages(game);
            }
        } else {
            rollHazards(game);
        }
        map.visited[target] = 1;
        map.visited[game.room()] = 1;
        s.room = s.targetRoom;
        s.experience = static_cast<float>(static_cast<double>(s.experience) + s.level);
    }
    payMoveCost(game);
    showAdjacentRooms(game);
}

void payMoveCost(Game& game) {
    GameState& s = game.state;
    s.strength = static_cast<float>(static_cast<double>(s.strength) - s.level);
    s.speed = static_cast<float>(static_cast<double>(s.speed) - s.level);
    if (s.strength < 1 || s.speed < 1) die(game);
}

namespace {

// A hazard of the room being left: one draw, taken whether or not the room has it.
void hazard(Game& game, RoomFeature kind, const char* first, const char* second, float& value) {
    const bool struck = game.console.randomUniform() < hazardChance;
    if (!struck || !game.map.has(game.room(), kind)) return;
    message(game, 18, 30, first);
    message(game, 19, 30, second);
    pauseSeconds(game, messagePause);
    clearMessages(game);
    halve(value);
    updateStatus(game);
}

}  // namespace

void rollHazards(Game& game) {
    GameState& s = game.state;
    hazard(game, GrulkMagic, "Affected by GrulkMagic!", "Lose half your SPEED!", s.speed);
    hazard(game, GrulkGass, "Succumb to the GrulkGass!", "Lose half your STRENGTH!", s.strength);
    if (game.console.randomUniform() < earthquakeChance) {
        message(game, 18, 30, "Earthquake!!! ");
        message(game, 19, 30, "All rooms changed. ");
        message(game, 20, 30, "Map is lost.");
        generateLevel(game);
        clearMessages(game);
        updateStatus(game);
        showAdjacentRooms(game);
    }
}
