// The command line: what the options ask for, or why they cannot be taken.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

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
    // The command as the player would type it again: the name it was started
    // by when that holds a slash, else grulk.
    std::string invokedAs = "grulk";
};

// One line saying what is wrong; the caller adds the usage.
struct UsageError {
    std::string message;
};

std::variant<Options, UsageError> parseCommandLine(const std::vector<std::string>& arguments);

// The usage text, for --help and after a usage error.
std::string usageText();

}  // namespace grulk
