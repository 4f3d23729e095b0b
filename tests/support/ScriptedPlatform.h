// The platform for tests: scripted keys, a clock that moves only when a wait
// times out, a tape of random draws, a printer that keeps its lines and an
// in-memory folder of files (or other files, such as the disk, for tests of them).
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/FileErrors.h"
#include "console/Platform.h"
#include "console/Random.h"

namespace grulk {

// Thrown when the game waits for a key the script does not have.
struct ScriptEnded {};
// Thrown when the game draws a number the tape does not have.
struct TapeEnded {};

class ScriptedPlatform : public Platform {
public:
    std::deque<Key> keys;
    std::deque<Key> keysAfterDrop;  // what the player types once typed-ahead keys are dropped
    std::deque<float> draws;
    std::optional<GameRandom> drawsAfterTape;  // when set, draws go on past the tape
    double clock = 43200;                      // noon
    double elapsed = 0;
    std::vector<std::string> printed;
    bool printerFails = false;
    int presents = 0;
    std::vector<Grid> shown;  // every screen brought to the display, in order
    bool keepShown = true;
    std::size_t drawsTaken = 0;
    std::optional<std::uint32_t> seed;
    std::vector<std::optional<double>> waits;       // the time limit of every wait
    std::map<std::string, std::string> files;       // the folder, by name
    std::map<std::string, std::string> fileErrors;  // names whose use fails with this text
    Files* realFiles = nullptr;                     // files to use instead of the folder (the disk, in its tests)
    int bells = 0;
    std::vector<Event> events;  // every event the game told, in order

    // Each character of text becomes one key.
    void type(std::string_view text) {
        for (const char c : text) keys.emplace_back(1, c);
    }
    // The player types nothing until the running timed wait has run out.
    void idle() { keys.push_back(idleMark); }
    void tape(std::initializer_list<float> values) { draws.insert(draws.end(), values); }

    void present(const Grid& grid) override {
        ++presents;
        if (keepShown) shown.push_back(grid);
    }

    std::optional<Key> readKey(std::optional<double> seconds) override {
        if (seconds != 0.0) waits.push_back(seconds);
        if (!keys.empty() && keys.front() == idleMark) {
            if (seconds) {
                keys.pop_front();
                advance(*seconds);
                return std::nullopt;
            }
            keys.pop_front();
        }
        if (!keys.empty()) {
            Key key = keys.front();
            keys.pop_front();
            return key;
        }
        if (!seconds) throw ScriptEnded{};
        advance(*seconds);
        return std::nullopt;
    }

    void dropTypedAhead() override { keys = std::move(keysAfterDrop); }
    void bell() override { ++bells; }
    double clockSeconds() override { return clock; }
    void seedRandom(std::uint32_t value) override { seed = value; }

    float randomUniform() override {
        ++drawsTaken;
        if (draws.empty()) {
            if (!drawsAfterTape) throw TapeEnded{};
            return drawsAfterTape->next();
        }
        const float value = draws.front();
        draws.pop_front();
        return value;
    }

    Result<void> printLine(const std::string& line) override {
        if (printerFails) return failure(grulk::fileErrors::deviceFault);
        printed.push_back(line);
        return {};
    }

    Result<FileBytes> readFile(const std::string& name, std::size_t limit) override {
        if (realFiles) return realFiles->readFile(name, limit);
        if (auto error = fileErrors.find(name); error != fileErrors.end()) return failure(error->second);
        const auto file = files.find(name);
        if (file == files.end()) return failure(grulk::fileErrors::fileNotFound);
        return FileBytes{file->second.substr(0, limit), file->second.size() > limit};
    }

    Result<void> replaceFile(const std::string& name, const std::string& bytes) override {
        if (realFiles) return realFiles->replaceFile(name, bytes);
        if (auto error = fileErrors.find(name); error != fileErrors.end()) return failure(error->second);
        files[name] = bytes;
        return {};
    }

    Result<void> removeFile(const std::string& name) override {
        if (realFiles) return realFiles->removeFile(name);
        if (files.erase(name) == 0) return failure(grulk::fileErrors::fileNotFound);
        return {};
    }

    void notify(const Event& event) override { events.push_back(event); }

    static inline const Key idleMark = "\xff(idle)";

    void advance(double seconds) {
        elapsed += seconds;
        clock += seconds;
        if (clock >= 86400) clock -= 86400;
    }
};

}  // namespace grulk
