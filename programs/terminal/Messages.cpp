/*
 * Builds the program's messages and puts them on standard error, either wrapped (sayMessage) or as
 * one line (sayLine). Phrases that must not be broken travel with messageGlue in place of their
 * blanks: commandPhrase puts it in, messageLines splits at real blanks only, and shownWord turns
 * it back into a blank once the splitting is done.
 */
#include "programs/terminal/Messages.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "console/Cp437.h"
#include "console/Version.h"

namespace grulk {

namespace {

// Characters, not bytes: the text is UTF-8.
std::size_t columnsOf(const std::string& text) {
    // Every byte counts except a UTF-8 continuation byte (10xxxxxx), so a two-byte letter is one
    // column.
    std::size_t columns = 0;
    for (const char byte : text) columns += (static_cast<unsigned char>(byte) & 0xC0) != 0x80 ? 1 : 0;
    return columns;
}

// A word as shown: printable, its glue shown as blanks.
std::string shownWord(std::string_view word) {
    std::string shown;
    std::size_t at = 0;
    for (;;) {
        // Without a further glue, find gives npos and min makes it the word's size, which ends the
        // loop. The glue is taken out before printableText sees the pieces, because it is itself a
        // control character.
        const std::size_t glue = std::min(word.find(messageGlue, at), word.size());
        shown += printableText(word.substr(at, glue - at));
        if (glue == word.size()) return shown;
        shown += ' ';
        at = glue + 1;
    }
}

}  // namespace

std::string commandPhrase(const std::string& command, const std::string& options) {
    std::string phrase = command + messageGlue + options;
    // Starts after the command, so blanks inside the command can still break a line, while
    // "--watch 3" stays whole and joined to the command's last word.
    std::replace(phrase.begin() + static_cast<std::ptrdiff_t>(command.size()), phrase.end(), ' ', messageGlue);
    return phrase;
}

std::string messageLines(const std::string& text) {
    const std::string indent = "  ";
    std::string lines = "grulk:";
    std::size_t lineColumns = columnsOf(lines);
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        const std::string word = shownWord(std::string_view(text).substr(at, end - at));
        at = end + 1;
        // Two blanks in a row, or one at the start, give an empty word; it is dropped, so runs of
        // blanks shrink to one.
        if (word.empty()) continue;
        // The 1 is the blank before the word: at 70 columns a word of 9 makes 80 and stays, one of
        // 10 makes 81 and starts a new line.
        if (lineColumns + 1 + columnsOf(word) > messageWidth && lineColumns > indent.size()) {
            lines += "\n" + indent + word;
            lineColumns = indent.size() + columnsOf(word);
        } else {
            lines += " " + word;
            lineColumns += 1 + columnsOf(word);
        }
    }
    return lines + "\n";
}

void sayMessage(const std::string& text) { std::fputs(messageLines(text).c_str(), stderr); }

void sayLine(const std::string& text) { std::fprintf(stderr, "grulk: %s\n", shownWord(text).c_str()); }

std::vector<std::string> placeWords(const std::string& score, std::int64_t place, std::int64_t games,
                                    const std::string& command, bool watchable) {
    // The place told is also the number given to --watch, so the two cannot differ.
    const std::string at = std::to_string(place);
    std::vector<std::string> words{"this game scored " + score + ", place " + at + " of " + std::to_string(games) +
                                   (games == 1 ? " kept game." : " kept games.")};
    words.push_back("the kept games are listed by " + commandPhrase(command, "--scores"));
    if (watchable) words.push_back("and this one is replayed by " + commandPhrase(command, "--watch " + at));
    return words;
}

std::string versionText() {
    return std::string("grulk ") + programVersion +
           "\nCopyright (C) 2026 the Grulk developers.\n"
           "Licence MIT: <https://opensource.org/license/mit>.\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

}  // namespace grulk
