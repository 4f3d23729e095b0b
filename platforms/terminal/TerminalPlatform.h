// The real platform: the grid rendered with ncursesw, keys from the terminal,
// the time of day, the standard library's generator and a printout file.
#pragma once

#include <array>
#include <deque>
#include <optional>
#include <string>

#include "console/Platform.h"
#include "console/Random.h"
#include "console/Result.h"

namespace grulk {

// Sets the locale categories the terminal needs, and only those.
void setUpLocale();

class TerminalPlatform : public Platform {
public:
    static constexpr const char* printoutFile = "grulk-printout.txt";

    TerminalPlatform() = default;
    // Takes the terminal for the game; why it cannot run the game, as one
    // line for standard error (its texts from outside not yet escaped).
    Result<void> start();
    ~TerminalPlatform() override;
    TerminalPlatform(const TerminalPlatform&) = delete;
    TerminalPlatform& operator=(const TerminalPlatform&) = delete;

    void present(const Grid& grid) override;
    std::optional<Key> readKey(std::optional<double> seconds) override;
    void dropTypedAhead() override;
    void bell() override;
    double clockSeconds() override;
    void seedRandom(std::uint32_t seed) override;
    float randomUniform() override;
    Result<void> printLine(const std::string& line) override;
    Result<FileBytes> readFile(const std::string& name, std::size_t limit) override;
    Result<void> replaceFile(const std::string& name, const std::string& bytes) override;
    Result<void> removeFile(const std::string& name) override;

    // A hang-up or SIGTERM that has come: the run is to end at its next wait.
    const std::optional<ProgramExit>& pendingEnd() {
        noteSignal();
        return ending_;
    }

    // Whether a line of a printout went into printoutFile.
    bool printedAny() const { return printedAny_; }

    // Gives the terminal back; with keepScreen the last grid is printed
    // again below the shell's history, so the game's last screen stays.
    void close(bool keepScreen);

private:
    static constexpr std::size_t maxTypedAhead = 4096;

    bool tooSmall() const;
    int firstShownRow(const Grid& grid) const;
    int shownRows() const;
    void withoutFlowControl();
    void writeOut();
    void resume();
    void noteSignal();
    void hangUp();
    std::string keptLook(const Cell& cell) const;
    void draw(int row, int column, const Cell& cell);
    int colourPair(int foreground, int background);
    void useDefaultColours();
    void showSizeNotice();
    void redrawAll();
    std::optional<Key> takeKey();
    bool takeTypedKeys();
    void dropFlood();
    void printKeptScreen() const;

    std::optional<Grid> shown_;  // what the window shows; none when it must be drawn whole
    int shownFirstRow_ = 1;
    bool haveGrid_ = false;
    Grid last_{};
    bool utf8_ = false;
    bool colours_ = false;
    bool sixteenColours_ = false;
    bool canBlink_ = false;
    bool open_ = false;
    bool printedAny_ = false;
    static constexpr short unassigned = -1;
    static constexpr short playPair = 0;
    std::array<short, 16 * 8> pairs_ = [] {
        std::array<short, 16 * 8> none{};
        none.fill(unassigned);
        return none;
    }();
    short nextPair_ = 1;
    std::deque<Key> pending_;
    std::optional<ProgramExit> ending_;  // a hang-up or SIGTERM: the game ends at its next wait for a key
    GameRandom random_;
};

}  // namespace grulk
