#include "session/CommandLine.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "core/StartOptions.h"

namespace grulk {

namespace {

// The slowest and the fastest a replay goes.
constexpr double slowestSpeed = 1.0 / 64;
constexpr double fastestSpeed = 1024;

std::optional<double> speedNamed(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    if (errno != 0 || end != text.c_str() + text.size() || !(value >= slowestSpeed && value <= fastestSpeed))
        return std::nullopt;
    return value;
}

// The short options and their long names.
std::string longName(const std::string& argument) {
    if (argument == "-h") return "--help";
    if (argument == "-V") return "--version";
    return argument;
}

}  // namespace

std::string usageText() {
    return "usage: grulk [--seed N] [--load FILE | --resume] [--record FILE] [--speak FILE]\n"
           "             [--name NAME]\n"
           "       grulk --replay FILE | --watch P [--speed X] [--screens | --asciicast]\n"
           "       grulk --watch P --record FILE\n"
           "       grulk --scores [--all [--tsv]] | --help | --version\n"
           "\n"
           "  --seed N        play the game of seed N (a whole number 0 to 4294967295)\n"
           "  --load FILE     start with the saved game FILE\n"
           "  --resume        continue the game saved when the terminal last hung up\n"
           "  --record FILE   record the game into FILE, to replay it later\n"
           "  --speak FILE    append the game in words to FILE, a line at a time (a FIFO)\n"
           "  --name NAME     the name the game is kept under when no printout names it\n"
           "  --replay FILE   show a recorded game as it was played\n"
           "  --watch P       replay the kept game at place P of --scores --all\n"
           "                  (with --record FILE: write its recording into FILE instead)\n"
           "  --speed X       replay X times as fast, 1/64 to 1024 (a key pauses, q ends it)\n"
           "  --screens       replay without a terminal: every screen to standard output\n"
           "  --asciicast     replay without a terminal: an asciicast (version 2) to standard output\n"
           "  --scores        the ten best games played here (--all: every game;\n"
           "                  --tsv: as the lines of the old score file)\n"
           "  -h, --help      this text\n"
           "  -V, --version   the program's name, version and licence\n";
}

std::variant<Options, UsageError> parseCommandLine(const std::vector<std::string>& arguments) {
    Options options;
    bool speedGiven = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--") {
            if (i + 1 < arguments.size()) return UsageError{"unexpected argument '" + arguments[i + 1] + "'"};
            break;
        }
        std::string name = longName(arguments[i]);
        std::optional<std::string> value;
        if (const auto equals = name.find('='); name.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
        }
        const bool takesValue = name == "--seed" || name == "--load" || name == "--record" || name == "--replay" ||
                                name == "--watch" || name == "--speed" || name == "--speak" || name == "--name";
        const bool flag = name == "--help" || name == "--version" || name == "--scores" || name == "--all" ||
                          name == "--resume" || name == "--screens" || name == "--asciicast" || name == "--tsv";
        if (!takesValue && !flag) return UsageError{"unknown option '" + arguments[i] + "'"};
        if (flag && value) return UsageError{"option " + name + " takes no value"};
        if (takesValue && !value) {
            if (i + 1 >= arguments.size()) return UsageError{"option " + name + " needs a value"};
            value = arguments[++i];
        }
        if (name == "--help") options.help = true;
        else if (name == "--version") options.version = true;
        else if (name == "--scores") options.scores = true;
        else if (name == "--all") options.all = true;
        else if (name == "--tsv") options.tsv = true;
        else if (name == "--name") options.name = *value;
        else if (name == "--resume") options.resume = true;
        else if (name == "--screens") options.screens = true;
        else if (name == "--asciicast") options.asciicast = true;
        else if (name == "--load") options.load = *value;
        else if (name == "--record") options.record = *value;
        else if (name == "--replay") options.replay = *value;
        else if (name == "--watch") {
            const auto place = seedNamed(*value);
            if (!place || *place == 0) return UsageError{"--watch wants a place 1 or more, not '" + *value + "'"};
            options.watch = *place;
        } else if (name == "--speak") options.speak = *value;
        else if (name == "--seed") {
            options.seed = seedNamed(*value);
            if (!options.seed) return UsageError{"--seed wants a whole number 0 to 4294967295, not '" + *value + "'"};
        } else if (name == "--speed") {
            const auto speed = speedNamed(*value);
            if (!speed) return UsageError{"--speed wants a number from 1/64 (0.015625) to 1024, not '" + *value + "'"};
            options.speed = *speed;
            speedGiven = true;
        }
        if ((name == "--load" || name == "--record" || name == "--replay" || name == "--speak") && value->empty())
            return UsageError{"option " + name + " needs a file name"};
    }
    if (options.help || options.version) return options;
    const bool replaying = options.replay || options.watch;
    if (options.replay && options.watch) return UsageError{"--replay and --watch do not go together"};
    if (options.speak && (replaying || options.scores)) return UsageError{"--speak goes only with a game played"};
    const bool exporting = options.watch && options.record;
    if (exporting && (options.screens || options.asciicast))
        return UsageError{"--watch with --record writes the recording: no --screens or --asciicast"};
    if (replaying && (options.seed || options.load || (options.record && !exporting) || options.resume))
        return UsageError{"--replay and --watch do not go with --seed, --load, --resume or --record"};
    if (options.name && (replaying || options.scores)) return UsageError{"--name goes only with a game played"};
    if (!replaying && (options.screens || options.asciicast || speedGiven))
        return UsageError{"--screens, --asciicast and --speed go only with --replay or --watch"};
    if (options.screens && options.asciicast) return UsageError{"--screens and --asciicast do not go together"};
    if (options.load && options.resume) return UsageError{"--load and --resume do not go together"};
    if (options.all && !options.scores) return UsageError{"--all goes only with --scores"};
    if (options.tsv && !options.all) return UsageError{"--tsv goes only with --scores --all"};
    if (options.scores && (replaying || options.seed || options.load || options.record || options.resume))
        return UsageError{"--scores goes alone"};
    return options;
}

}  // namespace grulk
