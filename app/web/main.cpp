// grulk in a browser tab. The page starts it with one of:
//   (nothing)          a new game seeded from the clock
//   --seed N           a new game of seed N
//   --continue         the game that was in play when the tab closed
//   --replay FILE      a recording (put into FILE by the page), as fast as it goes
// While a game is in play, it is kept in the browser at every command turn.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <emscripten.h>

#include "app/CommandLine.h"
#include "app/ProgramFlow.h"
#include "app/Replay.h"
#include "app/Session.h"
#include "console/FileErrors.h"
#include "console/Keys.h"
#include "console/UniqueFile.h"
#include "core/SavedGameFormat.h"
#include "platforms/web/WebPlatform.h"
#include "records/SavedGame.h"
#include "views/Positions.h"

namespace grulk {

namespace {

EM_JS(void, jsEnded, (int status, const char* message), { Module.page.ended(status, UTF8ToString(message)); });
EM_JS(void, jsReplayed, (const char* screens, const char* message),
      { Module.page.replayed(UTF8ToString(screens), UTF8ToString(message)); });
EM_JS(void, jsReplaySaved, (const char* name, const void* bytes, int length),
      { Module.page.replaySaved(UTF8ToString(name), HEAPU8.slice(bytes, bytes + length)); });

// Text as a JSON string.
std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') out += std::string("\\") + c;
        else if (byte < 32) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            out += escape;
        } else out += c;
    }
    return out + "\"";
}

// What the page must know of the game: the names of keys without a
// character, the game in play's name, the limits, the error texts and the
// message area.
std::string pageConstants() {
    std::string keyNames;
    for (const NamedKey& key : namedKeys) keyNames += (keyNames.empty() ? "" : ",") + quoted(key.name);
    using namespace fileErrors;
    const auto number = [](int value) { return std::to_string(value); };
    return "{\"keyNames\":[" + keyNames + "],\"inPlayName\":" + quoted(WebPlatform::gameInPlay) +
           ",\"savedGameLimit\":" + std::to_string(savedGameLimit) +
           ",\"errors\":{\"notFound\":" + quoted(fileNotFound) + ",\"access\":" + quoted(accessError) +
           ",\"diskFull\":" + quoted(diskFull) + "},\"messageArea\":{\"top\":" + number(messageTop) +
           ",\"bottom\":" + number(messageBottom) + ",\"left\":" + number(messageLeft) +
           ",\"width\":" + number(messageWidth) + "}}";
}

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

int replayInPage(const std::string& path) {
    char* screens = nullptr;
    std::size_t size = 0;
    ReplayOutcome outcome{1, "no recording"};
    {
        const UniqueFile out(open_memstream(&screens, &size));
        const UniqueFile in(std::fopen(path.c_str(), "r"));
        if (in) {
            PageReplayView view(out.get());
            outcome = replayRecording(in.get(), view, [](const std::string& name, const std::string& bytes) {
                jsReplaySaved(name.c_str(), bytes.data(), static_cast<int>(bytes.size()));
            });
        }
    }
    jsReplayed(screens, outcome.message.c_str());
    std::free(screens);
    return outcome.message.empty() ? 0 : 1;
}

int playInPage(const Options& options, bool continuing) {
    WebPlatform platform;
    platform.handOverConstants(pageConstants());
    StartOptions start;
    start.seed = options.seed ? *options.seed : seedFromClock(platform.clockSeconds());
    if (continuing) start.load = WebPlatform::gameInPlay;
    SessionHooks hooks;
    hooks.onTurn = [&](const Game& game) {
        platform.replaceFile(WebPlatform::gameInPlay, savedGameText(game.state, game.map));
    };
    hooks.onEnding = [&](const GameState&, Ending, std::optional<std::uint32_t>) {
        platform.removeFile(WebPlatform::gameInPlay);
    };
    const SessionEnd end = runSession(platform, start, hooks);
    jsEnded(end.exit.status, end.failure.c_str());
    return end.exit.status;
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
    if (options.replay) return replayInPage(*options.replay);
    return playInPage(options, continuing);
}
