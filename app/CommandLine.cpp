/*
 * Turns the argument list into either an Options value or a UsageError with a message, and prints
 * nothing itself. parseCommandLine reads the arguments once from left to right, checking each
 * value as it comes, with the two number helpers for --seed and --speed. Only when all of them are
 * read does it check which options may stand together. The first error found ends the parse, so a
 * message speaks of one mistake at a time.
 */
#include "app/CommandLine.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace grulk {

namespace {

// Digits only, since strtoull by itself would also take leading spaces and a sign. Ten characters
// is the length of 4294967295, so the conversion cannot overflow 64 bits; 4294967296 passes the
// length test and is refused by the comparison. Leading zeros count towards the ten.
std::optional<std::uint32_t> wholeNumber(const std::string& text) {
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
    if (value > 4294967295ULL) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

std::optional<double> positiveNumber(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    // strtod leaves errno alone when it succeeds, so an older error would otherwise be taken for
    // its own.
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    // The end pointer must reach the end of the text: for "2x" strtod stops at the x and the value
    // is refused. "inf" and "nan" parse without an error, so isfinite has to turn them away.
    if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(value) || value <= 0) return std::nullopt;
    return value;
}

}  // namespace

std::string usageText() {
    return "usage: grulk [--seed N] [--load FILE | --resume] [--record FILE] [--speak FILE]\n"
           "       grulk --replay FILE [--speed X] [--screens]\n"
           "       grulk --scores | --help | --version\n"
           "\n"
           "  --seed N        play the game of seed N (a whole number 0 to 4294967295)\n"
           "  --load FILE     start with the saved game FILE\n"
           "  --resume        continue the game saved when the terminal last hung up\n"
           "  --record FILE   record the game into FILE, to replay it later\n"
           "  --speak FILE    append the game in words to FILE, a line at a time (a FIFO)\n"
           "  --replay FILE   show a recorded game as it was played\n"
           "  --speed X       replay X times as fast (a key pauses, q ends it)\n"
           "  --screens       replay without a terminal: every screen to standard output\n"
           "  --scores        the ten best games played here\n"
           "  --help          this text\n"
           "  --version       the program's name and version\n";
}

std::variant<Options, UsageError> parseCommandLine(const std::vector<std::string>& arguments) {
    Options options;
    bool speedGiven = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string name = arguments[i];
        std::optional<std::string> value;
        // Splits "--name=value" at the first equals sign, so the value may hold more of them:
        // "--load=a=b" gives --load and "a=b". An argument without the leading dashes is left
        // whole and then refused as unknown.
        if (const auto equals = name.find('='); name.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
        }
        const bool takesValue = name == "--seed" || name == "--load" || name == "--record" || name == "--replay" ||
                                name == "--speed" || name == "--speak";
        const bool flag =
            name == "--help" || name == "--version" || name == "--scores" || name == "--resume" || name == "--screens";
        if (!takesValue && !flag) return UsageError{"unknown option '" + arguments[i] + "'"};
        if (flag && value) return UsageError{"option " + name + " takes no value"};
        if (takesValue && !value) {
            if (i + 1 >= arguments.size()) return UsageError{"option " + name + " needs a value"};
            // The next argument is taken as it stands, even if it begins with dashes, and the
            // increment keeps the loop from reading it again as an option.
            value = arguments[++i];
        }
        // An option given twice is no error; the later value replaces the earlier, so "--seed 1
        // --seed 2" plays seed 2.
        if (name == "--help") options.help = true;
        else if (name == "--version") options.version = true;
        else if (name == "--scores") options.scores = true;
        else if (name == "--resume") options.resume = true;
        else if (name == "--screens") options.screens = true;
        else if (name == "--load") options.load = *value;
        else if (name == "--record") options.record = *value;
        else if (name == "--replay") options.replay = *value;
        else if (name == "--speak") options.speak = *value;
        else if (name == "--seed") {
            options.seed = wholeNumber(*value);
            // Tests whether there is a number, not what it is: seed 0 is valid.
            if (!options.seed) return UsageError{"--seed wants a whole number 0 to 4294967295, not '" + *value + "'"};
        } else if (name == "--speed") {
            const auto speed = positiveNumber(*value);
            if (!speed) return UsageError{"--speed wants a number above 0, not '" + *value + "'"};
            options.speed = *speed;
            // Remembers that the option was there at all, so that --speed without --replay is
            // refused below whatever its value.
            speedGiven = true;
        }
        // "--load=" or an empty argument does count as a value above, so an empty file name has to
        // be caught here.
        if ((name == "--load" || name == "--record" || name == "--replay" || name == "--speak") && value->empty())
            return UsageError{"option " + name + " needs a file name"};
    }
    // Help and version win over the combination checks, so "--help --load a --resume" still shows
    // the help. Errors found inside the loop, such as an unknown option, have already been
    // returned.
    if (options.help || options.version) return options;
    if (options.speak && (options.replay || options.scores)) return UsageError{"--speak goes only with a game played"};
    if (options.replay && (options.seed || options.load || options.record || options.resume))
        return UsageError{"--replay does not go with --seed, --load, --resume or --record"};
    if (!options.replay && (options.screens || speedGiven))
        return UsageError{"--screens and --speed go only with --replay"};
    if (options.load && options.resume) return UsageError{"--load and --resume do not go together"};
    // --speak, --screens and --speed need no mention here: --speak with --scores was refused
    // above, and the other two got this far only along with --replay, which this check refuses.
    if (options.scores && (options.replay || options.seed || options.load || options.record || options.resume))
        return UsageError{"--scores goes alone"};
    return options;
}

}  // namespace grulk
