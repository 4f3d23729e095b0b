// One exchange of blows with the room's monster, and its strike at a player
// who runs.
#include "commands/Combat.h"

#include <cmath>

#include "commands/CommandTurn.h"
#include "commands/Movement.h"
#include "core/Game.h"
#include "records/Endings.h"
#include "views/PlayScreen.h"
#include "views/Positions.h"

namespace grulk {

namespace {

// The side that loses the initiative lands 35 percent of its blow: 10 becomes 3 after floor.
constexpr float counterBlowFactor = 0.35f;
// As a float this lies just below 0.7, so a blow of 10 earns 6, not 7; making it a double could
// change results.
constexpr float experienceFactor = 0.7f;
constexpr float escapeBlowFactor = 0.3f;
constexpr float fightPause = 2;
constexpr float escapePause = 3;

double draw(Game& game) { return game.console.randomUniform(); }

}  // namespace

void fight(Game& game) {
    if (game.map.has(game.room(), Monster)) fightRound(game);
    else refuse(game, "Nothing to fight!");
}

// Needs a monster in the room, which fight checks. The four draws stay in separate statements
// because their order decides which random number goes where, and the same seed must play out the
// same way.
void fightRound(Game& game) {
    GameState& s = game.state;
    LevelMap& map = game.map;
    const int room = game.room();
    const double playerBlow = std::floor(draw(game) * s.strength);
    const double monsterBlow = std::floor(draw(game) * map.monsterStrength[room]);
    const double monsterInitiative = draw(game) * map.monsterSpeed[room];
    const double playerInitiative = draw(game) * s.speed;

    // A tie goes to the player. Both blows were drawn beforehand, so the second lands even if the
    // first kills: with 12 from the player and 10 from the monster, the monster loses 12 and the
    // player 3.
    if (playerInitiative >= monsterInitiative) {
        message(game, {messageRow, messageColumn}, "You Deal the First Blow!!");
        subtract(map.monsterStrength[room], playerBlow);
        subtract(s.strength, std::floor(monsterBlow * counterBlowFactor));
    } else {
        message(game, {messageRow, messageColumn}, "Monster Strikes First!!");
        subtract(s.strength, monsterBlow);
        subtract(map.monsterStrength[room], std::floor(playerBlow * counterBlowFactor));
    }
    if (map.monsterStrength[room] < 0) map.monsterStrength[room] = 0;
    // Exactly 0 passes here; commandTurn tests for it at its start.
    if (s.strength < 0) {
        s.strength = 0;
        die(game);
    }
    updateStatus(game);
    pauseSeconds(game, fightPause);
    clearMessages(game);

    // Counts the full blow, even when only 35 percent of it landed.
    add(s.experience, std::floor(playerBlow * experienceFactor));
    // Under one point of strength or speed counts as dead. Clearing the feature makes fight refuse
    // this room afterwards.
    if (map.monsterStrength[room] < 1 || map.monsterSpeed[room] < 1) {
        map.monsterStrength[room] = 0;
        map.monsterSpeed[room] = 0;
        map.roomFeature[room][Monster] = 0;
        message(game, {messageRow + 1, messageColumn}, "You killed the monster!");
    } else {
        message(game, {messageRow + 1, messageColumn}, "Monster is still alive! ");
        message(game, {messageRow + 2, messageColumn}, "Fight again or run.");
    }
    updateStatus(game);
    pauseSeconds(game, fightPause);
    clearMessages(game);
}

// Must run before the player's room changes, since it reads game.room(). A tie gets away, and a
// third draw is spent only on a hit.
void escapeCheck(Game& game) {
    GameState& s = game.state;
    LevelMap& map = game.map;
    const int room = game.room();
    const double chase = draw(game) * map.monsterSpeed[room];
    const double flight = draw(game) * s.speed;
    if (flight < chase) {
        message(game, {messageRow, messageColumn}, "Monster hit you when you");
        message(game, {messageRow + 1, messageColumn}, "turned your back to run.");
        subtract(s.strength, std::floor(map.monsterStrength[room] * draw(game) * escapeBlowFactor));
    } else {
        message(game, {messageRow, messageColumn}, "You got away!");
    }
    // The gold goes whether or not the blow fell.
    if (map.goldAmount[room] != 0) {
        message(game, {messageRow + 2, messageColumn}, "Monster got the Gold!");
        map.goldAmount[room] = 0;
        map.roomFeature[room][Treasure] = 0;
    }
    updateStatus(game);
    pauseSeconds(game, escapePause);
    clearMessages(game);
}

}  // namespace grulk
