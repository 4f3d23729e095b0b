// grulk in a browser tab. The page starts it with one of:
//   (nothing)          a new game seeded from the clock
//   --seed N           a new game of seed N
//   --continue         the game that was in play when the tab closed
//   --replay FILE      a recording (put into FILE by the page), as fast as it goes
// While a game is in play, it is kept in the browser at every command turn.
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

#include "app/CommandLine.h"
#include "app/ProgramFlow.h"
#include "console/Recording.h"
#include "console/WebPlatform.h"
#include "core/Game.h"
#include "records/SavedGameFormat.h"

namespace grulk {

namespace {

// The name under which the page keeps the game in play (not one a player types: it starts with \1).
constexpr const char* gameInPlay = "\x01in-play";

EM_JS(void, jsEnded, (int status, const char* message), { grulkPage.ended(status, UTF8ToString(message)); });
EM_JS(void, jsReplayed, (const char* screens, const char* message),
      { grulkPage.replayed(UTF8ToString(screens), UTF8ToString(message)); });
EM_JS(void, jsReplaySaved, (const char* name, const void* bytes, int length),
      { grulkPage.replaySaved(UTF8ToString(name), HEAPU8.slice(bytes, bytes + length)); });

// Shows the replay in the page and keeps its screens as the terminal build writes them.
class PageReplayView : public ReplayView {
public:
    explicit PageReplayView(std::FILE* screens) : writer_(screens) {}
    void present(const Grid& grid) override {
        showInPage(grid);
        writer_.present(grid);
    }
    void waitUntil(double) override {}

private:
    ScreenWriter writer_;
};

int replayRecording(const std::string& path) {
    std::FILE* in = std::fopen(path.c_str(), "r");
    char* screens = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&screens, &size);
    std::string message;
    if (in == nullptr) {
        message = "no recording";
    } else {
        PageReplayView view(out);
        try {
            ReplayPlatform replay(in, view);
            replay.onSave = [](const std::string& name, const std::string& bytes) {
                jsReplaySaved(name.c_str(), bytes.data(), static_cast<int>(bytes.size()));
            };
            Console console(replay);
            Game game(console);
            try {
                runGame(game, {replay.recordedSeed(), replay.recordedLoad(), replay.recordedResume()});
            } catch (const ProgramExit& end) {
                console.present();
                replay.finish(end);
            }
        } catch (const ReplayError& error) {
            message = "the replay stopped: " + error.message;
        } catch (const ReplayCutShort&) {
            message = "the recording ends here, before the game did (it was cut short)";
        }
        std::fclose(in);
    }
    std::fclose(out);
    jsReplayed(screens, message.c_str());
    std::free(screens);
    return message.empty() ? 0 : 1;
}

int playInPage(const Options& options, bool continuing) {
    WebPlatform platform;
    Console console(platform);
    Game game(console);
    StartOptions start;
    start.seed = options.seed ? *options.seed : seedFromClock(platform.clockSeconds());
    if (continuing) start.load = gameInPlay;
    game.onTurn = [&] { platform.replaceFile(gameInPlay, savedGameText(game.state, game.map)); };
    game.onEnding = [&](Ending) { platform.removeFile(gameInPlay); };
    ProgramExit end{1};
    try {
        runGame(game, start);
    } catch (const ProgramExit& exit) {
        end = exit;
    }
    console.present();
    jsEnded(end.status, "");
    return end.status;
}

}  // namespace

}  // namespace grulk

int main(int argc, char** argv) {
    using namespace grulk;
    std::vector<std::string> arguments(argv + 1, argv + argc);
    bool continuing = false;
    if (!arguments.empty() && arguments[0] == "--continue") {
        continuing = true;
        arguments.erase(arguments.begin());
    }
    const auto parsed = parseCommandLine(arguments);
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        jsEnded(2, error->message.c_str());
        return 2;
    }
    const Options& options = std::get<Options>(parsed);
    if (options.replay) return replayRecording(*options.replay);
    return playInPage(options, continuing);
}
