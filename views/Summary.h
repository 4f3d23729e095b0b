// The game in words, for a player who hears it rather than reads the screen:
// the play screen's values at each command turn, what changed first, and the
// pages, prompts and end screens as they are shown. Each summary is one line
// of UTF-8, told through Console::notify as an Event of kind summary.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/Console.h"
#include "core/GameState.h"

namespace grulk {

struct Game;

// What the play screen shows, as values.
struct PlayValues {
    float level = 0;
    float room = 0;
    float experience = 0;
    float gold = 0;
    float strength = 0;
    float speed = 0;
    bool monster = false;
    float monsterStrength = 0;
    float monsterSpeed = 0;
    bool treasure = false;
    bool magic = false;
    bool gass = false;
    bool slide = false;
    std::optional<float> secretDoor;
    std::vector<int> adjacentRooms;
};

PlayValues playValues(const Game& game);

// What the last summary of the play screen said, and the messages shown
// since: kept by whoever tells the summaries (the session), not by the game,
// so that the next summary can say what changed first.
class SummaryMemory {
public:
    // Hears the console's events: the message area's texts, and the typed
    // lines (a message that asks for one is a prompt, not news).
    void hear(const Event& event);
    // The play screen in words at the start of a command turn: the messages
    // of the last command and the values that changed, then the rest, then
    // the command prompt. Remembers what it said.
    std::string playSummary(const Game& game);

private:
    void keepShowing();

    std::optional<PlayValues> said_;
    std::vector<std::string> messages_;
    std::string showing_;           // what the message area says now
    bool showingIsPrompt_ = false;  // it asks for the command or for a line
};

// The rows of a page as one line of words: blanks collapsed, "X --> what"
// read as "X: what", empty rows left out.
std::string pageWords(std::initializer_list<std::string_view> rows);

// The map page: each visited room and the rooms its passages lead to.
std::string mapSummary(const Game& game);
// The final-score page with its statistics, up to its question.
std::string finalScoreSummary(const GameState& state, float score);

// Tells a summary to the platform and to whoever listens to the console.
void sayInWords(Console& console, std::string text);

}  // namespace grulk
