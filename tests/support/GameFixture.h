// A game on the scripted platform, and ways to read its screen.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commands/Combat.h"
#include "commands/Movement.h"
#include "commands/Treasure.h"
#include "console/Cp437.h"
#include "core/Game.h"
#include "core/LevelGenerator.h"
#include "session/ProgramFlow.h"
#include "support/ScriptedPlatform.h"
#include "views/PlayScreen.h"

namespace grulk {

// A whole file's bytes, for tests of the file system ("" when it cannot be read).
inline std::string fileContents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// The state of a game at its ending, for tests of the kept games: what ranks
// it is the strength, the gold and the level.
inline GameState endedState(float strength, float gold, float level) {
    GameState s;
    s.strength = strength;
    s.speed = 50;
    s.gold = gold;
    s.experience = 10;
    s.level = level;
    return s;
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A folder of the test's own under /tmp, removed with all it holds when the
// test ends.
class TempFolder {
public:
    explicit TempFolder(const std::string& name) {
        std::string pattern = "/tmp/grulk-" + name + "-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp: cannot make " + pattern);
        path = pattern;
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The player's folders (HOME, XDG_STATE_HOME, XDG_DATA_HOME) inside it.
    void holdUserFolders() const {
        setenv("HOME", (path + "/home").c_str(), 1);
        setenv("XDG_STATE_HOME", (path + "/state").c_str(), 1);
        setenv("XDG_DATA_HOME", (path + "/data").c_str(), 1);
    }

    std::string path;
};

// Text of a screen the game showed: columns from..to of a row.
inline std::string shownText(const Grid& grid, int row, int from, int to) {
    std::string out;
    for (int column = from; column <= to; ++column) out += utf8Encode(cp437ToUnicode(grid.at(row, column).code));
    return out;
}

class GameTest : public ::testing::Test {
protected:
    ScriptedPlatform platform;
    Console console{platform};
    Game game{console};

    // Columns from..to of a row, as UTF-8.
    std::string text(int row, int from, int to) const {
        std::string out;
        for (int column = from; column <= to; ++column)
            out += utf8Encode(cp437ToUnicode(console.grid().at(row, column).code));
        return out;
    }
    std::string row(int r) const { return text(r, 1, screenColumns); }
    // A row without its trailing blanks.
    std::string line(int r) const {
        std::string out = row(r);
        while (!out.empty() && out.back() == ' ') out.pop_back();
        return out;
    }
    const Cell& cell(int r, int column) const { return console.grid().at(r, column); }

    // Columns from..to of a row as shown during each pause, in order.
    std::vector<std::string> duringPauses(int r, int from, int to) const {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < platform.waits.size(); ++i)
            if (platform.waits[i]) out.push_back(shownText(platform.shown[i], r, from, to));
        return out;
    }

    // The play screen of a fresh game on an empty level 1.
    void startPlay() {
        setStartValues(game.state);
        console.setColour(playColour, playBackground, playBackground);
        drawFrame(game);
    }

    // Runs until the game ends; the exit status, or -1 when it did not end.
    int exitStatusOf(const std::function<void()>& run) {
        try {
            run();
        } catch (const ProgramExit& exit) {
            return exit.status;
        }
        return -1;
    }

    void join(int a, int b) {
        game.map.adjacent[a][b] = 1;
        game.map.adjacent[b][a] = 1;
    }

    // A new level as a slide or an earthquake makes it, announcement included.
    void generateLevel() { buildLevel(game); }
};

}  // namespace grulk
