// The words the terminal program says on standard error, in lines that fit.
#include "programs/terminal/Messages.h"

#include <sstream>

#include <gtest/gtest.h>

using namespace grulk;

namespace {

// getline drops the final newline without adding an empty line, so the test checks that newline
// separately.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Counts UTF-8 characters: a byte of the form 10xxxxxx continues a character and is left out, so
// the two bytes C3 A9 count as one column.
std::size_t columns(const std::string& line) {
    std::size_t count = 0;
    for (const char byte : line) count += (static_cast<unsigned char>(byte) & 0xC0) != 0x80 ? 1 : 0;
    return count;
}

TEST(Messages, LinesBreakAtBlanksWithinTheWidth) {
    const std::string path(60, 'p');
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    // The prefix takes 7 columns, so 73 more fill 80 and stay on one line, while 72, a blank and y
    // make 81 and break. The accented case has 81 bytes but 80 characters. In the command case the
    // path alone would end at column 78, so it moves down only because commandPhrase keeps its
    // option attached.
    const Case cases[] = {
        {"short words", {"grulk: short words"}},
        {std::string(73, 'x'), {"grulk: " + std::string(73, 'x')}},
        {std::string(72, 'x') + " y", {"grulk: " + std::string(72, 'x'), "  y"}},
        // A word longer than any line takes one of its own.
        {"in /" + std::string(90, 'q') + " now", {"grulk: in", "  /" + std::string(90, 'q'), "  now"}},
        // The command and its option stay together, on a line of their own.
        {"listed by " + commandPhrase("/" + path, "--watch 3"), {"grulk: listed by", "  /" + path + " --watch 3"}},
        // Characters, not bytes, count; what is not printable is escaped.
        {std::string(36, 'x') + " " + std::string(35, 'x') + "\xC3\xA9",
         {"grulk: " + std::string(36, 'x') + " " + std::string(35, 'x') + "\xC3\xA9"}},
        {"a\tb", {"grulk: a\\x09b"}},
    };
    for (const Case& c : cases) {
        const std::string text = messageLines(c.text);
        EXPECT_EQ(linesOf(text), c.lines) << text;
        EXPECT_EQ(text.back(), '\n');
    }
}

TEST(Messages, TheWordsAfterAGameFitAndCountRight) {
    // The longest command has 60 characters: with an indent of 2 and 16 more for the watch option
    // and 1000000, it needs 78 columns.
    for (const std::string& command :
         std::vector<std::string>{"grulk", "/usr/games/grulk", "/" + std::string(53, 'c') + "/grulk"})
        for (const std::int64_t games : {std::int64_t{1}, std::int64_t{2}, std::int64_t{1000000}})
            for (const bool watchable : {true, false}) {
                const auto words = placeWords("1.234567E+12", games, games, command, watchable);
                std::string all;
                for (const std::string& message : words)
                    for (const std::string& line : linesOf(messageLines(message))) {
                        EXPECT_LE(columns(line), messageWidth) << line;
                        // The lines are joined without their indent, so a phrase broken over two
                        // lines is still found below.
                        all += line.substr(line.find_first_not_of(' ')) + " ";
                    }
                EXPECT_NE(all.find(games == 1 ? "of 1 kept game." : " kept games."), std::string::npos) << all;
                EXPECT_NE(all.find(command + " --scores"), std::string::npos) << all;
                // Comparing with watchable tests both ways: the watch command must appear when it
                // is true and be absent when it is false.
                EXPECT_EQ(all.find(command + " --watch " + std::to_string(games)) != std::string::npos, watchable)
                    << all;
            }
    for (const std::string& line : linesOf(versionText())) EXPECT_LE(columns(line), messageWidth) << line;
}

}  // namespace
