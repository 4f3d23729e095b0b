#include "console/Console.h"

#include <algorithm>
#include <vector>

#include "console/Cp437.h"
#include "console/Keys.h"
#include "console/NumberFormat.h"

namespace grulk {

void Console::clearScreen() {
    grid_.cells.fill(Cell{' ', foreground_, blink_, background_});
    grid_.cursorRow = 1;
    grid_.cursorColumn = 1;
}

void Console::setCursor(int row, int column) {
    grid_.cursorRow = std::clamp(row, 1, screenRows);
    grid_.cursorColumn = std::clamp(column, 1, screenColumns);
}

void Console::setColour(int foreground, int background, int /*border*/) {
    foreground_ = static_cast<std::uint8_t>(foreground & 15);
    blink_ = (foreground & 16) != 0;
    background_ = static_cast<std::uint8_t>(background & 7);
}

void Console::newLine() {
    grid_.cursorColumn = 1;
    if (grid_.cursorRow < screenRows) {
        ++grid_.cursorRow;
        return;
    }
    std::copy(grid_.cells.begin() + screenColumns, grid_.cells.end(), grid_.cells.begin());
    std::fill(grid_.cells.end() - screenColumns, grid_.cells.end(), Cell{' ', foreground_, blink_, background_});
}

// A character written in column 80 leaves the cursor just past the row; the
// next character, or a line end, then goes to column 1 of the next row (a
// line end after an item that ends in column 80 makes no empty row).
void Console::put(std::uint8_t code) {
    if (grid_.cursorColumn > screenColumns) newLine();
    grid_.at(grid_.cursorRow, grid_.cursorColumn) = Cell{code, foreground_, blink_, background_};
    ++grid_.cursorColumn;
}

void Console::printText(std::string_view text, bool lineEnd) {
    const int room = screenColumns + 1 - grid_.cursorColumn;
    if (grid_.cursorColumn > 1 && static_cast<int>(text.size()) > room) newLine();
    for (const char c : text) put(static_cast<std::uint8_t>(c));
    if (lineEnd) newLine();
}

void Console::printNumber(float value, bool lineEnd) { printText(screenNumber(value), lineEnd); }

void Console::printAt(Position at, std::string_view text) {
    setCursor(at.row, at.column);
    printText(text, true);
}

namespace {

// Whether a key is a character the screen (code page 437) has. A key
// without a character, and a byte that is not a whole UTF-8 character, are
// left to the caller as before.
bool hasCp437Form(const Key& key) {
    if (key.empty() || key[0] == '\0') return true;
    std::size_t length = 0;
    const char32_t character = utf8Decode(key, length);
    if (length == 1) return true;
    return unicodeToCp437(character) != '?';
}

// A key of one character that code page 437 has not counts as a key without one.
Key singleKey(Key key) { return hasCp437Form(key) ? key : Key(2, '\0'); }

}  // namespace

Key Console::nextKey() {
    platform_.present(grid_);
    auto key = platform_.readKey(std::nullopt);
    if (!key) throw ProgramExit{1};  // a wait without a limit ends only with a key
    return *key;
}

Key Console::waitKey() { return singleKey(nextKey()); }

std::optional<Key> Console::waitKey(double seconds) {
    platform_.present(grid_);
    auto key = platform_.readKey(seconds);
    if (key) key = singleKey(*key);
    return key;
}

// Edits one line at the cursor until Enter: printable characters echo as
// their CP437 codes and are kept as UTF-8; Backspace takes the last one
// back; a character that would pass column 80 is not taken, and rings the bell.
std::string Console::editLine() {
    if (grid_.cursorColumn > screenColumns) newLine();
    lineCut_ = false;
    std::string text;
    std::vector<std::size_t> lengths;
    for (;;) {
        const Key key = nextKey();
        const char first = key[0];
        if (first == keys::enter || first == keys::lineFeed) return text;
        if (first == keys::backspace || first == keys::deleteKey) {
            if (lengths.empty()) continue;
            text.resize(text.size() - lengths.back());
            lengths.pop_back();
            --grid_.cursorColumn;
            grid_.at(grid_.cursorRow, grid_.cursorColumn) = Cell{' ', foreground_, blink_, background_};
            continue;
        }
        if (static_cast<unsigned char>(first) < 32) continue;
        if (grid_.cursorColumn > screenColumns) {
            platform_.bell();
            lineCut_ = true;
            continue;
        }
        if (!hasCp437Form(key)) {  // the screen and the saved game have no such character
            platform_.bell();
            continue;
        }
        std::size_t length = 0;
        const char32_t character = utf8Decode(key, length);
        put(unicodeToCp437(character));
        text += key;
        lengths.push_back(key.size());
    }
}

namespace {

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::string Console::readAcceptedLine(bool askMark, bool number, float& numberValue) {
    for (;;) {
        if (askMark) printText("? ", false);
        notify({Event::Kind::lineBegins, number ? "number" : "name"});
        const std::string line = trimmed(editLine());
        notify({Event::Kind::lineEnds, {}});
        const bool taken = line.find(',') == std::string::npos && (!number || parseDecimal(line, numberValue));
        if (taken) return line;
        newLine();
        printText("Redo from start", true);
        notify({Event::Kind::summary, "Redo from start."});
    }
}

void Console::inputLine(std::string& target, bool askMark) {
    float unused = 0;
    target = readAcceptedLine(askMark, false, unused);
}

void Console::inputLine(float& target, bool askMark) { readAcceptedLine(askMark, true, target); }

void Console::printerText(std::string_view text, bool lineEnd) {
    printerLine_ += text;
    if (!lineEnd) return;
    const Result<void> printed = platform_.printLine(printerLine_);
    printerLine_.clear();
    if (!printed) failureReport(printed.error(), "printReport");
}

void Console::printerNumber(float value, bool lineEnd) { printerText(screenNumber(value), lineEnd); }

void Console::failureReport(std::string_view errorText, std::string_view place) {
    newLine();
    printText(errorText, false);
    printText(" in ", false);
    printText("module ", false);
    printText("GRULK   ", false);
    printText(" at address ", false);
    printText(place, true);
    printText("", true);
    printText("Hit any key to return to system", false);
    notify({Event::Kind::summary, std::string(errorText) + " in module GRULK at address " + std::string(place) +
                                      ". Hit any key to return to system."});
    platform_.dropTypedAhead();
    waitKey();
    throw ProgramExit{1};
}

std::string upperCase(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::string rowText(const Grid& grid, int row) {
    std::string text;
    for (int column = 1; column <= screenColumns; ++column) text += static_cast<char>(grid.at(row, column).code);
    return cp437ToUtf8(text);
}

}  // namespace grulk
