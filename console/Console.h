// The text console: an 80x25 grid of CP437 cells with one cursor and one
// current colour, printed into with the rules of an old BASIC screen, plus
// the keyboard, clock, random source, printer and files of the platform.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "console/Platform.h"

namespace grulk {

// A place on the screen, (row, column), 1-based.
struct Position {
    int row;
    int column;
};

class Console {
public:
    explicit Console(Platform& platform) : platform_(platform) {}

    void clearScreen();
    void setCursor(int row, int column);
    // foreground 0-15, plus 16 for blinking; background 0-7.
    // The border is ignored on purpose: no terminal or page has one to colour.
    void setColour(int foreground, int background, int border);
    // text is in CP437 codes.
    void printText(std::string_view text, bool lineEnd);
    void printNumber(float value, bool lineEnd);
    // setCursor, then printText with a line end.
    void printAt(Position at, std::string_view text);
    // Empty on purpose: the grid has no function-key legend on row 25 to hide.
    void hideKeyLine() {}

    // Waits for one key, however long it takes.
    Key waitKey();
    // Waits at most `seconds` for a key.
    std::optional<Key> waitKey(double seconds);

    // Reads an edited line at the cursor ("? " first when askMark is set);
    // a line it cannot take brings "Redo from start" and is asked again.
    void inputLine(std::string& target, bool askMark);
    void inputLine(float& target, bool askMark);
    // Whether the last line read lost a character that did not fit.
    bool lineWasCut() const { return lineCut_; }

    double clockSeconds() { return platform_.clockSeconds(); }
    void seedRandom(std::uint32_t seed) { platform_.seedRandom(seed); }
    float randomUniform() { return platform_.randomUniform(); }
    RandomSource& random() { return platform_; }

    Result<FileBytes> readFile(const std::string& name, std::size_t limit) { return platform_.readFile(name, limit); }
    Result<void> replaceFile(const std::string& name, const std::string& bytes) {
        return platform_.replaceFile(name, bytes);
    }
    Result<void> removeFile(const std::string& name) { return platform_.removeFile(name); }

    // Tells the platform, and whoever listens to this console, of an event.
    void notify(const Event& event) {
        platform_.notify(event);
        if (listener_) listener_(event);
    }
    void listen(std::function<void(const Event&)> listener) { listener_ = std::move(listener); }

    void printerText(std::string_view text, bool lineEnd);
    void printerNumber(float value, bool lineEnd);

    // Shows the failure report under the current output, waits for one key
    // and ends the program with status 1.
    [[noreturn]] void failureReport(std::string_view errorText, std::string_view place);

    // Brings the display up to date, for screens that must stand while the game works.
    void present() { platform_.present(grid_); }

    const Grid& grid() const { return grid_; }

private:
    Key nextKey();
    void put(std::uint8_t code);
    void newLine();
    std::string editLine();
    std::string readAcceptedLine(bool askMark, bool number, float& number_value);

    Platform& platform_;
    Grid grid_;
    std::uint8_t foreground_ = 7;
    bool blink_ = false;
    std::uint8_t background_ = 0;
    std::string printerLine_;
    bool lineCut_ = false;
    std::function<void(const Event&)> listener_;
};

// a-z become A-Z; nothing else changes.
std::string upperCase(std::string text);

// One row of the grid as UTF-8, for tests and the screen left after exit.
std::string rowText(const Grid& grid, int row);

}  // namespace grulk
