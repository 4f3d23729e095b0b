// Taking the room's gold, and the magic wand.
#include "commands/Treasure.h"

#include <cmath>

#include "commands/CommandTurn.h"
#include "commands/Movement.h"
#include "core/Game.h"
#include "views/PlayScreen.h"
#include "views/Positions.h"

namespace grulk {

namespace {

constexpr double levelBonusFactor = 1.25;
constexpr float backfireChance = 0.175f;
constexpr float treasurePause = 3;
constexpr float wandPause = 5;
constexpr float backfirePause = 3;

}  // namespace

void retrieve(Game& game) {
    if (game.map.has(game.room(), Monster))
        refuse(game, "Sorry, the monsters are", "guarding the Treasure.", messageRow + 1);
    else retrieveTreasure(game);
}

// Clears the room's gold however little is found: of 40 pieces the player may find 18, and the
// other 22 are gone.
void retrieveTreasure(Game& game) {
    GameState& s = game.state;
    LevelMap& map = game.map;
    const int room = game.room();
    const double draw = game.console.randomUniform();
    // The level bonus lets the draw exceed what the room holds, which makes taking it all
    // likelier. With 40 gold at level 4 the range is 40 + 5 = 45: a draw of 0.4 finds 18, and one
    // of 0.96 gives 43, cut to 40 below.
    float found = intOf(draw * (static_cast<double>(map.goldAmount[room]) + s.level * levelBonusFactor));
    if (map.goldAmount[room] < found) found = map.goldAmount[room];

    game.console.setCursor(messageRow, messageColumn);
    game.console.printText("You found ", false);
    game.console.printNumber(found, true);
    message(game, {messageRow + 1, messageColumn}, "pieces of Gold.");
    add(s.gold, found);
    // 18 pieces give 4 Experience; fewer than 4 give none.
    add(s.experience, std::floor(static_cast<double>(found) / 4));
    map.roomFeature[room][Treasure] = 0;
    map.goldAmount[room] = 0;
    pauseSeconds(game, treasurePause);
    clearMessages(game);
    updateStatus(game);
}

// One draw decides: a backfire leaves the room as it was, while success empties it and puts a
// slide there.
void useWand(Game& game) {
    GameState& s = game.state;
    LevelMap& map = game.map;
    const int room = game.room();
    if (game.console.randomUniform() < backfireChance) {
        message(game, {messageRow, messageColumn}, "Magic Wand backfires!! ");
        message(game, {messageRow + 1, messageColumn}, "Lose half of");
        message(game, {messageRow + 2, messageColumn}, "SPEED and STRENGTH.");
        halve(s.speed);
        halve(s.strength);
        updateStatus(game);
        pauseSeconds(game, backfirePause);
        clearMessages(game);
        return;
    }
    for (s.loopK = 1; s.loopK <= featureKindCount; ++s.loopK) map.roomFeature[room][static_cast<int>(s.loopK)] = 0;
    // Follows the loop so that the slide stands whatever the loop cleared.
    map.roomFeature[room][GrulkSlide] = 1;
    // The amount is kept apart from the feature flags, so the loop does not reach it.
    map.goldAmount[room] = 0;
    message(game, {wandRow, messageColumn}, "Magic Wand works!! ");
    message(game, {messageRow, messageColumn}, "All Hazards in room have");
    message(game, {messageRow + 1, messageColumn}, "been eliminated. Sorry,");
    message(game, {messageRow + 2, messageColumn}, "Treasure is gone too.");
    pauseSeconds(game, wandPause);
    updateStatus(game);
    clearMessages(game);
}

}  // namespace grulk
