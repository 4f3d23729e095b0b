// The narrow table of what the game needs from the machine: a display for the
// 80x25 grid, the keyboard, the clock, the random source, the printer and the
// files the player names, and one way to hear of the game's events. The
// backends (terminal, browser, recording and replay, scripted for tests)
// live under platforms/.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "console/Result.h"

namespace grulk {

constexpr int screenRows = 25;
constexpr int screenColumns = 80;

struct Cell {
    std::uint8_t code = ' ';      // CP437
    std::uint8_t foreground = 7;  // DOS colour 0-15
    bool blink = false;
    std::uint8_t background = 0;  // DOS colour 0-7
    bool operator==(const Cell&) const = default;
};

struct Grid {
    std::array<Cell, screenRows * screenColumns> cells{};
    int cursorRow = 1;  // 1-based; the cursor column may be 81 right after column 80 was written
    int cursorColumn = 1;

    Cell& at(int row, int column) { return cells[(row - 1) * screenColumns + (column - 1)]; }
    const Cell& at(int row, int column) const { return cells[(row - 1) * screenColumns + (column - 1)]; }
};

// A key: one character (UTF-8), or a zero character followed by the scan code.
using Key = std::string;

// Thrown to unwind to main: the program ends with this exit status, or, when
// signal is set, by that signal once the terminal is restored.
struct ProgramExit {
    int status;
    int signal = 0;
    bool hungUp = false;  // the terminal hung up, or SIGTERM: the game in play is worth keeping
    // Why the run stopped when the game did not end it (a replay that cannot
    // go on), for standard error; empty otherwise.
    std::string reason = {};
};

// The bytes of a file read.
struct FileBytes {
    std::string bytes;
    bool truncated = false;  // the file held more than the limit
};

// How a call went that says its failure as a text, empty on success (the
// page and a recording).
inline Result<void> resultOfErrorText(std::string errorText) {
    if (errorText.empty()) return {};
    return failure(std::move(errorText));
}

// Uniform draws in [0, 1), the only thing level generation needs from outside.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual float randomUniform() = 0;
};

// What a backend may want to know beyond the screen: a page that speaks the
// message area, or focuses its text input while a line is typed.
struct Event {
    enum class Kind {
        turn,        // a command turn begins
        ending,      // an ending is shown: text "death", "quit" or "out"
        lineBegins,  // a typed line is read: text "number" (a room) or "name"
        lineEnds,
        message,  // text: what the message area says now, its rows joined by "\n"
        saved,    // text: the name of the file the game was saved to
        loaded,   // text: the name of the file a game was loaded from
        summary,  // text: the play screen in words, what changed first
    };
    Kind kind;
    std::string text;
};

// The files the player names: saved games, read and replaced whole.
class Files {
public:
    virtual ~Files() = default;
    // At most `limit` bytes of the named file.
    virtual Result<FileBytes> readFile(const std::string& name, std::size_t limit) = 0;
    // Puts bytes in the named file, whole or not at all.
    virtual Result<void> replaceFile(const std::string& name, const std::string& bytes) = 0;
    // Removes the named file.
    virtual Result<void> removeFile(const std::string& name) = 0;
};

class Platform : public RandomSource, public Files {
public:
    // Brings the display up to date with the grid.
    virtual void present(const Grid& grid) = 0;
    // Waits for a key, at most `seconds` when given, forever otherwise (and
    // then returns a key or throws). Blocks; never spins. Once the terminal
    // has hung up or SIGTERM has come, a wait with a limit ends at once as if
    // its time ran out, and a wait without one throws ProgramExit.
    virtual std::optional<Key> readKey(std::optional<double> seconds) = 0;
    // Drops every key typed ahead.
    virtual void dropTypedAhead() = 0;
    // The terminal's bell (or a flash of the screen).
    virtual void bell() = 0;
    // Local time of day in seconds, with hundredths; below 86400.
    virtual double clockSeconds() = 0;
    // Starts the random source (see GameRandom) from this seed.
    virtual void seedRandom(std::uint32_t seed) = 0;
    // Sends one finished line to the printer.
    virtual Result<void> printLine(const std::string& line) = 0;
    // Hears of an event of the game; most backends have no use for it.
    virtual void notify(const Event& event) { (void)event; }
};

}  // namespace grulk
