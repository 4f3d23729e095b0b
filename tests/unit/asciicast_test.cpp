// A replay as an asciicast: the DOS colours as SGR sequences, JSON strings,
// and one event a change of the screen at the recorded time.
#include "recording/Asciicast.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

using namespace grulk;

namespace {

TEST(Asciicast, CellsTakeTheAnsiColourOfTheirDosColour) {
    struct Case {
        Cell cell;
        const char* sgr;
    };
    const Case cases[] = {
        {{'A', 7, false, 0}, "\x1b[0;37;40m"},    // light grey on black
        {{'A', 14, false, 1}, "\x1b[0;93;44m"},   // yellow on blue: the play screen
        {{'A', 4, false, 1}, "\x1b[0;31;44m"},    // red
        {{'A', 1, false, 4}, "\x1b[0;34;41m"},    // blue on red
        {{'A', 6, false, 3}, "\x1b[0;33;46m"},    // brown on cyan
        {{'A', 3, false, 6}, "\x1b[0;36;43m"},    // cyan on brown
        {{'A', 8, false, 7}, "\x1b[0;90;47m"},    // dark grey on light grey
        {{'A', 12, true, 0}, "\x1b[0;91;40;5m"},  // light red, blinking
        {{'A', 15, true, 5}, "\x1b[0;97;45;5m"},  // white on magenta, blinking
        {{'A', 13, false, 2}, "\x1b[0;95;42m"},   // light magenta on green
        {{'A', 0, false, 7}, "\x1b[0;30;47m"},    // black on light grey
    };
    for (const Case& c : cases)
        EXPECT_EQ(cellLook(c.cell), c.sgr) << int(c.cell.foreground) << " on " << int(c.cell.background);
}

// The theme shows each DOS colour in its own red, green and blue, wherever
// the cells' SGR sequences put it: a player drawing a cell by the palette
// shows the colour the DOS screen did.
TEST(Asciicast, TheThemeGivesEachDosColourItsOwnRgb) {
    const char* const dosRgb[16] = {"#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa",
                                    "#aa5500", "#aaaaaa", "#555555", "#5555ff", "#55ff55", "#55ffff",
                                    "#ff5555", "#ff55ff", "#ffff55", "#ffffff"};
    const std::string theme = asciicastTheme();
    const std::string key = R"("palette": ")";
    const std::size_t at = theme.find(key);
    ASSERT_NE(at, std::string::npos) << theme;
    std::vector<std::string> palette;
    std::stringstream colours(theme.substr(at + key.size(), theme.find('"', at + key.size()) - at - key.size()));
    for (std::string colour; std::getline(colours, colour, ':');) palette.push_back(colour);
    ASSERT_EQ(palette.size(), 16u) << theme;
    for (std::uint8_t dos = 0; dos < 16; ++dos) {
        // The SGR of the colour as a foreground, and as a background where it can be one.
        const std::string sgr = cellLook(Cell{'A', dos, false, static_cast<std::uint8_t>(dos & 7)});
        const int foreground = std::stoi(sgr.substr(4, 2));
        const int background = std::stoi(sgr.substr(7, 2));
        const int ansi = foreground < 90 ? foreground - 30 : foreground - 90 + 8;
        EXPECT_EQ(palette[static_cast<std::size_t>(ansi)], dosRgb[dos]) << "DOS colour " << int(dos) << ": " << sgr;
        EXPECT_EQ(palette[static_cast<std::size_t>(background - 40)], dosRgb[dos & 7]) << "background " << int(dos & 7);
    }
    EXPECT_EQ(theme.find(R"({"fg": "#ffff55", "bg": "#0000aa", )"), 0u) << "yellow on blue, as play is: " << theme;
}

TEST(Asciicast, JsonStringsEscapeQuotesBackslashesAndControls) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "\"plain\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"a\\b", "\"a\\\\b\""},
        {"\x1b[2J\n\x7f", "\"\\u001b[2J\\u000a\\u007f\""},
        {"\u2554\u263a", "\"\u2554\u263a\""},  // UTF-8 as it is
    };
    for (const auto& [text, json] : cases) EXPECT_EQ(jsonString(text), json);
}

// The lines an AsciicastWriter writes for these calls.
struct Cast {
    std::vector<std::string> lines;
    explicit Cast(const std::function<void(AsciicastWriter&)>& calls) {
        char* text = nullptr;
        std::size_t size = 0;
        std::FILE* out = open_memstream(&text, &size);
        {
            AsciicastWriter writer(out);
            calls(writer);
        }
        std::fclose(out);
        std::istringstream in(std::string(text, size));
        std::free(text);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
    }
};

int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(Asciicast, TheFirstEventDrawsEverythingAndLaterOnesWhatChanged) {
    Grid grid;
    grid.at(1, 1) = {'"', 14, false, 1};
    grid.at(1, 2) = {'\\', 14, false, 1};
    grid.at(25, 80) = {201, 12, true, 0};  // CP437 201: a double corner
    grid.cursorRow = 2;
    grid.cursorColumn = 5;
    const Cast cast([&](AsciicastWriter& writer) {
        writer.present(grid);  // before any wait: at 0
        writer.waitUntil(2.5);
        grid.at(3, 10).code = 'x';
        grid.cursorRow = 5;
        grid.cursorColumn = 81;  // just after column 80
        writer.present(grid);
        writer.present(grid);   // unchanged: no event
        writer.waitUntil(1.0);  // never back in time
        grid.cursorColumn = 3;
        writer.present(grid);  // the cursor alone moved
    });
    ASSERT_EQ(cast.lines.size(), 4u);
    EXPECT_EQ(cast.lines[0], R"({"version": 2, "width": 80, "height": 25, "theme": )" + asciicastTheme() + "}");

    const std::string& first = cast.lines[1];
    EXPECT_EQ(first.rfind(R"([0.000000, "o", "\u001b[0m\u001b[2J\u001b[1;1H\u001b[0;93;44m\"\\\u001b[0;37;40m)", 0), 0u)
        << first;
    for (int row = 1; row <= 25; ++row)
        EXPECT_EQ(count(first, "\\u001b[" + std::to_string(row) + ";1H"), 1) << "row " << row;
    EXPECT_NE(first.find("\\u001b[0;91;40;5m\u2554\\u001b[0m\\u001b[2;5H\"]"), std::string::npos) << first;

    const std::string& second = cast.lines[2];
    EXPECT_EQ(second.rfind("[2.500000, \"o\", \"\\u001b[3;1H", 0), 0u) << second;
    EXPECT_EQ(count(second, ";1H"), 1) << second;
    EXPECT_NE(second.find(std::string(9, ' ') + "x" + std::string(70, ' ') + "\\u001b[0m\\u001b[5;80H\"]"),
              std::string::npos)
        << second;

    EXPECT_EQ(cast.lines[3], R"([2.500000, "o", "\u001b[0m\u001b[5;3H"])");
}

}  // namespace
