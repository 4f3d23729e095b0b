#include "core/SavedGameFormat.h"

#include <cmath>
#include <optional>
#include <type_traits>
#include <vector>

#include "console/Cp437.h"
#include "console/NumberFormat.h"

namespace grulk {

namespace {

// Every field and entry of the file, in file order, with its kind.
template <typename State, typename Map, typename Visit>
void visitFields(State& s, Map& m, Visit&& visit) {
    visit(s.strength);
    visit(s.speed);
    visit(s.room);
    visit(s.gold);
    visit(s.experience);
    visit(s.answerKey);
    visit(s.playerName);
    visit(s.level);
    visit(s.loopJ);
    visit(s.pauseDeadline);
    visit(s.loopI);
    visit(s.targetRoom);
    visit(s.loopK);
    visit(s.spare);
    visit(s.commandKey);
    visit(s.genLoopA);
    visit(s.genLoopB);
    visit(s.genLoopC);
    visit(s.genLoopD);
    visit(s.genChance);
    for (int r = 1; r <= roomCount; ++r) {
        visit(m.monsterStrength[r]);
        visit(m.monsterSpeed[r]);
        visit(m.visited[r]);
        visit(m.secretDoorTo[r]);
        visit(m.goldAmount[r]);
        for (int j = 1; j <= roomCount; ++j) visit(m.adjacent[r][j]);
        for (int k = 1; k <= featureKindCount; ++k) visit(m.roomFeature[r][k]);
    }
}

// A text reads back item for item only without double quotes, which would
// end it early, and without characters 0 and 26, which the reader drops or
// takes for the end of the file.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '\0' || c == 26) continue;
        out += c == '"' ? '\'' : c;
    }
    return out + "\"";
}

// A text item as the file holds it: code page 437. A key without a
// character (a zero and its scan code) is kept as it is.
std::string cp437Text(const std::string& text) {
    if (text.empty() || text[0] == '\0') return text;
    return utf8ToCp437File(text);
}

// Which items end a line: after 20 on line 1, then the 27 lines of each room block.
std::vector<bool> lineEnds() {
    std::vector<bool> ends(20, false);
    ends.back() = true;
    for (int r = 1; r <= roomCount; ++r) {
        ends.insert(ends.end(), {false, false, false, false, true});
        ends.insert(ends.end(), roomCount + featureKindCount, true);
    }
    return ends;
}

class ItemReader {
public:
    explicit ItemReader(std::string_view bytes) {
        for (const char c : bytes) {
            if (c == 26) break;
            if (c != '\0') text_ += c;
        }
    }

    // nullopt when the file ends before the item begins.
    std::optional<std::string> next(bool quotedAllowed) {
        skipBlanks();
        if (atEnd()) return std::nullopt;
        if (quotedAllowed && peek() == '"') {
            ++pos_;
            const std::size_t close = text_.find('"', pos_);
            std::string item = text_.substr(pos_, close == std::string::npos ? std::string::npos : close - pos_);
            pos_ = close == std::string::npos ? text_.size() : close + 1;
            skipBlanks();
            consumeSeparator();
            return item;
        }
        std::string item;
        while (!atEnd() && peek() != ',' && !isLineEnd() && (quotedAllowed || peek() != ' ')) item += text_[pos_++];
        if (quotedAllowed) {
            while (!item.empty() && item.back() == ' ') item.pop_back();
        } else {
            skipBlanks();
        }
        consumeSeparator();
        return item;
    }

private:
    bool atEnd() const { return pos_ >= text_.size(); }
    char peek() const { return text_[pos_]; }
    bool isLineEnd() const { return peek() == '\r' || peek() == '\n'; }
    void skipBlanks() {
        while (!atEnd() && peek() == ' ') ++pos_;
    }
    // A comma or a line end (CR, CR LF, or a lone LF from a file edited on Unix).
    void consumeSeparator() {
        if (atEnd()) return;
        if (peek() == ',') {
            ++pos_;
        } else if (peek() == '\r') {
            ++pos_;
            if (!atEnd() && peek() == '\n') ++pos_;
        } else if (peek() == '\n') {
            ++pos_;
        }
    }

    std::string text_;
    std::size_t pos_ = 0;
};

struct FieldReader {
    ItemReader& items;
    std::string error;

    void operator()(std::string& field) {
        if (!error.empty()) return;
        if (auto item = items.next(true)) field = cp437FileToUtf8(*item);
        else error = inputPastEnd;
    }
    void operator()(float& field) {
        if (!error.empty()) return;
        const auto item = items.next(false);
        if (!item) error = inputPastEnd;
        else if (!parseDecimal(*item, field)) error = notASavedGame;
    }
};

}  // namespace

std::string savedGameText(const GameState& state, const LevelMap& map) {
    static const std::vector<bool> ends = lineEnds();
    std::string out;
    std::size_t index = 0;
    const auto write = [&](const auto& field) {
        if constexpr (std::is_same_v<std::decay_t<decltype(field)>, std::string>) out += quoted(cp437Text(field));
        else out += bareNumber(field);
        out += ends[index++] ? "\r\n" : ",";
    };
    visitFields(state, map, write);
    return out;
}

std::string readSavedGameText(std::string_view bytes, GameState& state, LevelMap& map) {
    GameState newState;
    LevelMap newMap;
    ItemReader items(bytes);
    FieldReader reader{items, {}};
    visitFields(newState, newMap, reader);
    if (!reader.error.empty()) return reader.error;
    const double room = std::nearbyint(static_cast<double>(newState.room));
    if (!(room >= 1 && room <= roomCount)) return notASavedGame;
    state = newState;
    map = newMap;
    return {};
}

}  // namespace grulk
