#include "session/Session.h"

#include "core/SavedGameFormat.h"
#include "session/ProgramFlow.h"
#include "views/Summary.h"

namespace grulk {

SessionEnd runSession(Platform& platform, const StartOptions& start, const SessionHooks& hooks) {
    Console console(platform);
    Game game(console);
    // A game is in play from its first command turn until an ending is shown;
    // a load makes the seed no longer the game's own.
    bool inPlay = false;
    bool loaded = false;
    // The play screen as last said in words, so that each turn's summary says what changed first.
    SummaryMemory said;
    console.listen([&](const Event& event) {
        said.hear(event);
        if (event.kind == Event::Kind::turn) {
            inPlay = true;
            if (hooks.onTurn) hooks.onTurn(game);
            sayInWords(console, said.playSummary(game));
        } else if (event.kind == Event::Kind::summary) {
            if (hooks.onSummary) hooks.onSummary(event.text);
        } else if (event.kind == Event::Kind::ending) {
            inPlay = false;
            const auto ending = endingNamed(event.text);
            if (hooks.onEnding && ending)
                hooks.onEnding(game.state, *ending, loaded ? std::nullopt : std::optional(start.seed));
        } else if (event.kind == Event::Kind::loaded) {
            loaded = true;
        }
    });
    SessionEnd end{ProgramExit{1}, {}, std::nullopt, {}};
    try {
        runGame(game, start);
    } catch (const ProgramExit& exit) {
        end.exit = exit;
        end.failure = exit.reason;
    }
    // A run stopped by a failure of its own shows nothing more.
    if (!end.failure.empty()) return end;
    if (inPlay) end.gameInPlay = savedGameText(game.state, game.map);
    end.playerName = game.state.playerName;
    console.present();  // the last screen, as the terminal keeps it
    return end;
}

}  // namespace grulk
