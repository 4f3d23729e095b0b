// Thousands of whole games played by random key scripts through the real game
// logic on the scripted platform: saves and loads among them.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "core/Game.h"
#include "core/SavedGameFormat.h"
#include "session/ProgramFlow.h"
#include "support/ScriptedPlatform.h"

using namespace grulk;

namespace {

class RandomPlayer {
public:
    RandomPlayer(std::uint32_t seed, std::string dir) : random_(seed), dir_(std::move(dir)) {}

    void script(ScriptedPlatform& platform, int commands) {
        platform.type(pick({" ", "a"}));
        platform.type(pick({"y", "n", "Y", "\x1b"}));
        platform.type(" ");
        for (int i = 0; i < commands; ++i) command(platform);
    }

private:
    std::string pick(std::initializer_list<const char*> choices) {
        std::uniform_int_distribution<std::size_t> index(0, choices.size() - 1);
        return *(choices.begin() + index(random_));
    }
    int upTo(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

    void command(ScriptedPlatform& platform) {
        const std::string key = pick({"m", "m", "m", "m", "f", "f", "r", "w", "s", "t", "p", "h", "v", "l", "q", "z"});
        platform.type(key);
        if (key == "m") {
            // Sometimes wrong first: letters, huge, fractional, out of range, too long.
            if (upTo(4) == 0) platform.type(pick({"abc\r", "1e40\r", "-0\r", "2.5\r", "\r", "0\r", "21\r", "1,2\r"}));
            if (upTo(8) == 0) platform.type(std::string(90, '7') + "\r");
            platform.type(std::to_string(1 + upTo(20)) + "\r");
            platform.type(pick({"s", "n", "x"}));  // for a [S]ecret or [N]ormal choice, or a next command
        } else if (key == "v" || key == "l") {
            platform.type(upTo(6) == 0 ? "\r" : name() + "\r");  // sometimes an empty name
            platform.type(" ");                                  // for an error's key prompt, or an unknown command
        } else if (key == "h") {
            for (int i = upTo(4); i > 0; --i) platform.type(pick({"m", "l", "v", "q", "x"}));
            platform.type("x");
        } else if (key == "p") {
            platform.type(" ");
        } else if (key == "q") {
            platform.type(pick({"n", "n", "y"}));
            platform.type(" Soak\r");
        }
    }

    std::string name() { return dir_ + "/" + pick({"a.grk", "b.grk", "no/such", ".", "\xc3\xa9 x.grk"}); }

    std::mt19937 random_;
    std::string dir_;
};

bool whole(float value) { return std::isfinite(value) && value == std::floor(value); }

TEST(Soak, RandomGamesEndCleanlyAndSaveWhatTheyHold) {
    const int games = std::getenv("GRULK_SOAK_GAMES") ? std::atoi(std::getenv("GRULK_SOAK_GAMES")) : 2000;
    char pattern[] = "/tmp/grulk-soak-XXXXXX";
    const std::string dir = mkdtemp(pattern);
    // Pauses use up keys meant for later, so a random script may type any
    // text at a file prompt: whatever it names must land in the scratch folder.
    const std::filesystem::path home = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    int died = 0, scored = 0, ran = 0;
    for (int g = 0; g < games; ++g) {
        ScriptedPlatform platform;
        platform.drawsAfterTape.emplace(static_cast<std::uint32_t>(g));
        Console console(platform);
        Game game(console);
        RandomPlayer player(static_cast<std::uint32_t>(g) * 7919u + 1, dir);
        player.script(platform, 150);
        try {
            runGame(game);
        } catch (const ProgramExit& exit) {
            ASSERT_EQ(exit.status, 0) << "game " << g;
            ++(game.state.strength <= 0 || game.state.speed <= 0 ? died : scored);
        } catch (const ScriptEnded&) {
            ++ran;
        }
        const GameState& s = game.state;
        for (const float value : {s.strength, s.speed, s.room, s.gold, s.experience, s.level})
            ASSERT_TRUE(whole(value)) << "game " << g << ": " << value;
        ASSERT_GE(s.room, 1);
        ASSERT_LE(s.room, 20);
        // A save at this point loads back to the same state.
        const std::string text = savedGameText(game.state, game.map);
        GameState state;
        LevelMap map;
        ASSERT_EQ(readSavedGameText(text, state, map), "") << "game " << g;
        ASSERT_EQ(savedGameText(state, map), text) << "game " << g;
    }
    std::filesystem::current_path(home);
    std::filesystem::remove_all(dir);
    std::printf("%d games: %d died, %d scored, %d ran out of script\n", games, died, scored, ran);
    EXPECT_GT(died + scored, 0);
}

}  // namespace
