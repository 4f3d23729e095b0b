/*
 * Turns the game's state and messages into single lines of words. For a command turn, playValues
 * copies the state, fieldWords phrases it, and SummaryMemory compares it with the values said
 * last, so that news comes first. Between turns hear gathers messages; playSummary uses them up
 * and stores the new values as the base for the next comparison. The page, map and final-score
 * functions keep no memory and build their text from their arguments alone.
 */
#include "views/Summary.h"

#include <utility>

#include "console/NumberFormat.h"
#include "core/Game.h"
#include "views/EndScreens.h"

namespace grulk {

namespace {

constexpr std::string_view commandPrompt = "Enter your Command.";
constexpr std::string_view anyKey = "Press any key to continue.";

// One line: every run of blanks and line breaks becomes one space, and the
// ends are trimmed.
std::string oneLine(std::string_view text) {
    std::string out;
    for (const char c : text) {
        // The cast matters where char is signed: bytes of UTF-8 letters would be negative there
        // and count as blanks.
        const bool blank = static_cast<unsigned char>(c) <= ' ';
        // Skipping a blank at the start or after a space leaves at most one space at the end, so
        // one pop_back is enough. "  a \n b " becomes "a b".
        if (blank && (out.empty() || out.back() == ' ')) continue;
        out += blank ? ' ' : c;
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

std::string roomList(const std::vector<int>& rooms) {
    std::string out;
    for (const int room : rooms) out += (out.empty() ? "" : ", ") + bareNumber(static_cast<float>(room));
    return out.empty() ? "none" : out;
}

std::vector<int> passagesFrom(const LevelMap& map, int room) {
    std::vector<int> rooms;
    // Rooms are numbered from 1, and the list comes out in ascending order.
    for (int j = 1; j <= roomCount; ++j)
        if (map.adjacent[room][j] == 1) rooms.push_back(j);
    return rooms;
}

// "Gold 340" with " (was 120)" when before is given and differs.
std::string number(std::string_view name, float now, std::optional<float> before) {
    std::string text = std::string(name) + " " + bareNumber(now);
    if (before && *before != now) text += " (was " + bareNumber(*before) + ")";
    return text;
}

std::string yesNo(std::string_view name, bool yes) { return std::string(name) + ": " + (yes ? "yes." : "no."); }

// The monster's values are compared only with the same room's monster.
std::string monsterWords(const PlayValues& now, const PlayValues* sameMonster) {
    if (!now.monster) return "Monster: not present.";
    const auto before = [&](float PlayValues::*field) {
        return sameMonster ? std::optional(sameMonster->*field) : std::nullopt;
    };
    return "Monster: present, " + number("Strength", now.monsterStrength, before(&PlayValues::monsterStrength)) + ", " +
           number("Speed", now.monsterSpeed, before(&PlayValues::monsterSpeed)) + ".";
}

// Every field of the play screen in words, in the screen's order; with
// before, each says how it was when it differs.
std::vector<std::string> fieldWords(const PlayValues& now, const PlayValues* before) {
    const auto was = [&](float PlayValues::*field) { return before ? std::optional(before->*field) : std::nullopt; };
    // Room numbers repeat from level to level, so both must match. Without a monster before, its
    // strength and speed are only the default 0, and "(was 0)" would be wrong.
    const bool sameMonster = before && before->level == now.level && before->room == now.room && before->monster;
    // The count and order of entries must not depend on the values, because playSummary compares
    // two of these lists index by index. Room gets no "was", yet a move still counts as a change
    // since its words differ.
    return {
        number("Level", now.level, was(&PlayValues::level)) + ".",
        number("Room", now.room, std::nullopt) + ".",
        number("Experience", now.experience, was(&PlayValues::experience)) + ".",
        number("Gold", now.gold, was(&PlayValues::gold)) + ".",
        number("Strength", now.strength, was(&PlayValues::strength)) + ".",
        number("Speed", now.speed, was(&PlayValues::speed)) + ".",
        monsterWords(now, sameMonster ? before : nullptr),
        std::string("Treasure: ") + (now.treasure ? "gold in room." : "none."),
        yesNo("GrulkMagic", now.magic),
        yesNo("GrulkGass", now.gass),
        yesNo("GrulkSlide", now.slide),
        now.secretDoor ? "Secret door: to room " + bareNumber(*now.secretDoor) + "." : "Secret door: none.",
        "Adjacent rooms: " + roomList(now.adjacentRooms) + ".",
    };
}

}  // namespace

PlayValues playValues(const Game& game) {
    const GameState& s = game.state;
    const LevelMap& map = game.map;
    const int room = game.room();
    PlayValues v;
    v.level = s.level;
    v.room = s.room;
    v.experience = s.experience;
    v.gold = s.gold;
    v.strength = s.strength;
    v.speed = s.speed;
    v.monster = map.has(room, Monster);
    // Without a monster both numbers stay 0, and monsterWords doesn't read them.
    if (v.monster) {
        v.monsterStrength = map.monsterStrength[room];
        v.monsterSpeed = map.monsterSpeed[room];
    }
    v.treasure = map.has(room, Treasure);
    v.magic = map.has(room, GrulkMagic);
    v.gass = map.has(room, GrulkGass);
    v.slide = map.has(room, GrulkSlide);
    if (map.has(room, SecretDoor)) v.secretDoor = map.secretDoorTo[room];
    v.adjacentRooms = passagesFrom(map, room);
    return v;
}

// An empty text means the area was cleared, which files what it said; a non-empty one replaces the
// current text. Other kinds, summaries included, are ignored. The prompt mark stays until
// keepShowing resets it.
void SummaryMemory::hear(const Event& event) {
    if (event.kind == Event::Kind::lineBegins) {
        showingIsPrompt_ = true;
    } else if (event.kind == Event::Kind::message) {
        if (event.text.empty()) keepShowing();
        else showing_ = event.text;
    }
}

// What the message area said is kept as news unless it was a prompt.
void SummaryMemory::keepShowing() {
    if (!showing_.empty() && !showingIsPrompt_) messages_.push_back(oneLine(showing_));
    showing_.clear();
    showingIsPrompt_ = false;
}

std::string SummaryMemory::playSummary(const Game& game) {
    // A message still on the screen has had no clearing event yet, so it is filed here before
    // messages_ is taken.
    keepShowing();
    const PlayValues now = playValues(game);
    const std::vector<std::string> words = fieldWords(now, said_ ? &*said_ : nullptr);
    std::vector<std::string> changed = std::move(messages_);
    std::vector<std::string> same;
    if (said_) {
        const std::vector<std::string> before = fieldWords(*said_, nullptr);
        const std::vector<std::string> plain = fieldWords(now, nullptr);
        // The choice is made on the words without "was", but the words with it are said. Gold
        // going from 120 to 340 compares "Gold 340." with "Gold 120." and puts "Gold 340 (was
        // 120)." among the changes.
        for (std::size_t i = 0; i < words.size(); ++i) (plain[i] != before[i] ? changed : same).push_back(words[i]);
    } else {
        // On the first summary there is nothing to compare with, so the fields keep the screen's
        // order after the messages.
        same = words;
    }
    std::string text;
    for (const auto* group : {&changed, &same})
        for (const std::string& phrase : *group) text += phrase + " ";
    text += commandPrompt;
    // Replaced only now, since the comparisons above need the old values.
    said_ = now;
    // A moved-from vector has no guaranteed content, so it is emptied explicitly.
    messages_.clear();
    showingIsPrompt_ = true;  // the command prompt stands until the key is read
    return text;
}

std::string pageWords(std::initializer_list<std::string_view> rows) {
    std::string text;
    for (const std::string_view row : rows) {
        std::string line = oneLine(row);
        // The search runs after oneLine, so one space stands before the arrow. That space becomes
        // the colon and the three characters of "-->" go: "X --> what" turns into "X: what". Only
        // the first arrow in a row is changed.
        if (const auto arrow = line.find(" -->"); arrow != std::string::npos) {
            line[arrow] = ':';
            line.erase(arrow + 1, 3);
        }
        if (line.empty()) continue;
        if (!text.empty()) text += ' ';
        text += line;
    }
    return text;
}

std::string mapSummary(const Game& game) {
    std::string text = "Map of the rooms visited on this level.";
    bool any = false;
    for (int room = 1; room <= roomCount; ++room) {
        // Only visited rooms get a sentence, but the rooms they lead to are named whether visited
        // or not.
        if (game.map.visited[room] != 1) continue;
        any = true;
        text += " Room " + bareNumber(static_cast<float>(room));
        if (room == game.room()) text += ", where you are,";
        text += " leads to " + roomList(passagesFrom(game.map, room)) + ".";
    }
    if (!any) text += " None yet.";
    return text + " " + std::string(anyKey);
}

std::string finalScoreSummary(const GameState& state, float score) {
    std::string text = "Congratulations!! You made it out alive. Your aggregate score and final statistics:";
    statistics(state, score, [&](std::string_view label, float value) {
        text += ' ';
        // A label without an arrow is kept whole, because find then gives npos and substr runs to
        // the end.
        text += number(label.substr(0, label.find(" -->")), value, std::nullopt);
        text += '.';
    });
    return text + " Do you want a printout?";
}

// Collapsing blanks again here keeps the one-line rule for texts that didn't come from the
// functions above.
void sayInWords(Console& console, std::string text) { console.notify({Event::Kind::summary, oneLine(text)}); }

}  // namespace grulk
