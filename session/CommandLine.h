// The command line: one table of the options, from which the parsing and
// the usage come (the manual's synopsis and option list are checked against
// it), and what the options ask for.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/Result.h"

namespace grulk {

struct Options {
    bool help = false;
    bool version = false;
    bool scores = false;
    bool all = false;
    bool tsv = false;  // --scores --all as the old score file's text
    bool resume = false;
    std::optional<std::uint32_t> seed;
    std::optional<std::string> load;
    std::optional<std::string> record;
    std::optional<std::string> speak;
    std::optional<std::string> name;  // the kept game's name when no printout names it
    std::optional<std::string> replay;
    std::optional<std::uint32_t> watch;  // a place in the list of kept games
    bool screens = false;
    bool asciicast = false;
    double speed = 1;
    // The shared board: the game of the day, a kept game sent, the lists,
    // and the name's secret shown or taken from standard input.
    bool daily = false;
    std::optional<std::uint32_t> send;  // a place in the list of kept games
    bool board = false;
    std::optional<std::string> server;     // the board's address, checked when used
    std::optional<std::string> boardName;  // the name the board lists
    bool showSecret = false;
    bool takeSecret = false;
    // The browser program's: the game in play when the tab closed, and a
    // replay at the pace the page sets.
    bool continueInPlay = false;
    bool atPagePace = false;
    // The command as the player would type it again: the name it was started
    // by when that holds a slash, else grulk.
    std::string invokedAs = "grulk";
};

// The programs that take options, as bits of OptionRow::programs.
enum class Program : unsigned { terminal = 1, browser = 2 };

// One option. It sets one of flag (an option without a value), file (a value
// that is a file's name, never empty) or, through read, anything else.
struct OptionRow {
    std::string_view name = {};       // "--seed"
    std::string_view shortName = {};  // "-h", or empty
    std::string_view argument = {};   // the value's name in the usage ("N"); empty when it takes none
    std::string_view help = {};       // its line in the usage; empty for the browser's options
    unsigned programs = 0;            // the Program bits of the programs that take it
    bool Options::*flag = nullptr;
    std::optional<std::string> Options::*file = nullptr;
    Result<void> (*read)(Options& options, const std::string& value) = nullptr;

    bool takenBy(Program program) const { return (programs & static_cast<unsigned>(program)) != 0; }
};

// Every option, in the order the usage and the manual list them.
std::span<const OptionRow> optionTable();

// The forms of the terminal program's command, a line each of the usage and
// the manual's synopsis: option names in groups, [ ] around what may be left
// out and | between alternatives. Each name stands for itself and its value.
std::span<const std::string_view> commandForms();

// The terminal program's options, or one line saying what is wrong (the
// caller adds the usage).
Result<Options> parseCommandLine(const std::vector<std::string>& arguments);
// The browser program's: only its own rows, and no rules between them (the
// page puts them together), so the terminal's rules stay out of its build.
Result<Options> parseBrowserArguments(const std::vector<std::string>& arguments);

// The terminal program's usage text, for --help and after a usage error.
std::string usageText();

}  // namespace grulk
