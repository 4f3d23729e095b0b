// One exchange of blows with the room's monster, and its strike at a player
// who runs.
#include <cmath>

#include "commands/Actions.h"
#include "core/Game.h"
#include "records/Endings.h"
#include "screen/PlayScreen.h"

namespace {

constexpr float counterBlowFactor = 0.35f;
constexpr float experienceFactor = 0.7f;
constexpr float escapeBlowFactor = 0.3f;
constexpr float fightPause = 2;
constexpr float escapePause = 3;

double draw(Game& game) { return game.console.randomUniform(); }

float minus(float value, double amount) { return static_cast<float>(static_cast<double>(value) - amount); }
float plus(float value, double amount) { return static_cast<float>(static_cast<double>(value) + amount); }

}  // namespace

void fightRound(Game& game) {
    GameState& s = game.state;
    LevelMap& map = game.map;
    const int room = game.room();
    const double playerBlow = std::floor(draw(game) * s.strength);
    const double monsterBlow = std::floor(draw(game) * map.monsterStrength[room]);
    const double monsterInitiative = draw(game) * map.monsterSpeed[room];
    const double playerInitiative = draw(game) * s.speed;

    if (playerInitiative >= monsterInitiative) {
        message(game, 18, 31, "You Deal the First Blow!!");
        map.monsterStrength[room] = minus(map.monsterStrength[room], playerBlow);
        s.strength = minus(s.strength, std::floor(monsterBlow * counterBlowFactor));
    } else {
        message(game, 18, 31, "Monster Strikes First!!");
        s.strength = minus(s.strength, monsterBlow);
        map.monsterStrength[room] = minus(map.monsterStrength[room], std::floor(playerBlow * counterBlowFactor));
    }
    if (map.monsterStrength[room] < 0) map.monsterStrength[room] = 0;
    if (s.strength < 0) {
        s.strength = 0;
        die(game);
    }
    updateStatus(game);
    pauseSeconds(game, fightPause);
    clearMessages(game);

    s.experience = plus(s.experience, std::floor(playerBlow * experienceFactor));
    if (map.monsterStrength[room] < 1 || map.monsterSpeed[room] < 1) {
        map.monsterStrength[room] = 0;
        map.monsterSpeed[room] = 0;
        map.roomFeature[room][Monster] = 0;
        message(game, 19, 31, "You killed the monster!");
    } else {
        message(game, 19, 31, "Monster is still alive! ");
        message(game, 20, 31, "Fight again or run.");
    }
    updateStatus(game);
    pauseSeconds(game, fightPause);
    clearMessages(game);
}

void escapeCheck(Game& game) {
    GameState& s = game.state;
    LevelMap& map = game.map;
    const int room = game.room();
    const double chase = draw(game) * map.monsterSpeed[room];
    const double flight = draw(game) * s.speed;
    if (flight < chase) {
        message(game, 18, 31, "Monster hit you when you");
        message(game, 19, 31, "turned your back to run.");
        s.strength = minus(s.strength, std::floor(map.monsterStrength[room] * draw(game) * escapeBlowFactor));
    } else {
        message(game, 18, 31, "You got away!");
    }
    if (map.goldAmount[room] != 0) {
        message(game, 20, 31, "Monster got the Gold!");
        map.goldAmount[room] = 0;
        map.roomFeature[room][Treasure] = 0;
    }
    updateStatus(game);
    pauseSeconds(game, escapePause);
    clearMessages(game);
}
