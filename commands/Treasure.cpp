// Taking the room's gold, and the magic wand.
#include <cmath>

#include "commands/Actions.h"
#include "core/Game.h"
#include "core/LevelGenerator.h"
#include "screen/PlayScreen.h"

namespace {

constexpr double levelBonusFactor = 1.25;
constexpr float backfireChance = passageChance;
constexpr float treasurePause = 3;
constexpr float wandPause = 5;
constexpr float backfirePause = 3;

}  // namespace

void retrieveTreasure(Game& game) {
    GameState& s = game.state;
    LevelMap& map = game.map;
    const int room = game.room();
    const double draw = game.console.randomUniform();
    float found = intOf(draw * (static_cast<double>(map.goldAmount[room]) + s.level * levelBonusFactor));
    if (map.goldAmount[room] < found) found = map.goldAmount[room];

    game.console.setCursor(18, 31);
    game.console.printText("You found ", false);
    game.console.printNumber(found, true);
    message(game, 19, 31, "pieces of Gold.");
    s.gold = static_cast<float>(static_cast<double>(s.gold) + found);
    s.experience = static_cast<float>(static_cast<double>(s.experience) + std::floor(static_cast<double>(found) / 4));
    map.roomFeature[room][Treasure] = 0;
    map.goldAmount[room] = 0;
    pauseSeconds(game, treasurePause);
    clearMessages(game);
    updateStatus(game);
}

void useWand(Game& game) {
    GameState& s = game.state;
    LevelMap& map = game.map;
    const int room = game.room();
    if (game.console.randomUniform() < backfireChance) {
        message(game, 18, 31, "Magic Wand backfires!! ");
        message(game, 19, 31, "Lose half of");
        message(game, 20, 31, "SPEED and STRENGTH.");
        s.speed = intOf(static_cast<double>(s.speed) / 2);
        s.strength = intOf(static_cast<double>(s.strength) / 2);
        updateStatus(game);
        pauseSeconds(game, backfirePause);
        clearMessages(game);
        return;
    }
    for (s.loopK = 1; s.loopK <= featureKindCount; ++s.loopK) map.roomFeature[room][static_cast<int>(s.loopK)] = 0;
    map.roomFeature[room][GrulkSlide] = 1;
    map.goldAmount[room] = 0;
    message(game, 17, 31, "Magic Wand works!! ");
    message(game, 18, 31, "All Hazards in room have");
    message(game, 19, 31, "been eliminated. Sorry,");
    message(game, 20, 31, "Treasure is gone too.");
    pauseSeconds(game, wandPause);
    updateStatus(game);
    clearMessages(game);
}
