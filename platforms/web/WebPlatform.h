// The browser's platform: the grid drawn as text in the page, keys from the
// page, the browser's clock, the game's own generator, and saved games kept
// one IndexedDB record each. Its waits block the game through ASYNCIFY and
// never spin: one key listener and at most one timer a wait.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "console/Platform.h"
#include "console/Random.h"

namespace grulk {

class WebPlatform : public Platform {
public:
    // The name under which the page keeps the game in play (not one a player types: it starts with \1).
    static constexpr const char* gameInPlay = "\x01in-play";

    // Hands the page what it must know of the game, as a JSON object.
    static void handOverConstants(const std::string& json);
    // Tells the page of something that is not one of the game's events: the
    // seed of a new game, its score line, its recording.
    static void tell(const char* kind, const std::string& text);

    // The game in play (its recording so far and its saved-game text), kept
    // in the page once the next screen is drawn; or its record removed. The
    // page keeps it in the background: drawing never waits for storage.
    void keepAtNextScreen(std::string recording, std::string savedText) {
        keep_ = KeptGame{std::move(recording), std::move(savedText)};
    }
    void forgetAtNextScreen() {
        keep_.reset();
        forget_ = true;
    }

    // Shows the grid, then keeps or forgets the game in play.
    void present(const Grid& grid) override;
    std::optional<Key> readKey(std::optional<double> seconds) override;
    void dropTypedAhead() override;
    void bell() override;
    double clockSeconds() override;
    void seedRandom(std::uint32_t seed) override { random_.seed(seed); }
    float randomUniform() override { return random_.next(); }
    Result<void> printLine(const std::string& line) override;
    Result<FileBytes> readFile(const std::string& name, std::size_t limit) override;
    Result<void> replaceFile(const std::string& name, const std::string& bytes) override;
    Result<void> removeFile(const std::string& name) override;
    void notify(const Event& event) override;

private:
    GameRandom random_;
    struct KeptGame {
        std::string recording;
        std::string savedText;
    };
    std::optional<KeptGame> keep_;
    bool forget_ = false;
    std::string message_;  // what the message area said last
};

// The page's screen shows a grid (for replays, which have no keyboard): the
// page is sent only the cells that changed since the grid shown before.
void showInPage(const Grid& grid);

}  // namespace grulk
