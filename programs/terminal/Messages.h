// What the program says on standard error, in lines that fit the terminal.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace grulk {

// The width every line the program prints keeps within.
constexpr std::size_t messageWidth = 80;

// "grulk: " and the text (made printable), broken at blanks into lines of at
// most messageWidth characters, each line after the first indented by two;
// a word longer than a line (a long path) takes a line of its own, and
// words joined by messageGlue stay on one line. Each line ends with a line
// end.
std::string messageLines(const std::string& text);

// Joins what it stands between so that messageLines never breaks a line
// there; it is shown as a blank.
constexpr char messageGlue = '\x1F';

// The command and its options as one phrase of a message: a line of its own
// where the line it would end cannot hold it.
std::string commandPhrase(const std::string& command, const std::string& options);

// messageLines(text), on standard error: the words after a game, a usage
// error, what --resume says.
void sayMessage(const std::string& text);

// "grulk: " and the text, made printable, as one line on standard error:
// the refusals and failures that scripts read a line each.
void sayLine(const std::string& text);

// What the program says after a game kept at place of games kept, which
// scored score ("1.5E+06"); command is the program as the player typed it,
// and watchable tells whether the kept game can be replayed.
std::vector<std::string> placeWords(const std::string& score, std::int64_t place, std::int64_t games,
                                    const std::string& command, bool watchable);

// The --version text.
std::string versionText();

}  // namespace grulk
