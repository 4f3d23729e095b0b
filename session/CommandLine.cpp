/*
 * Turns the arguments of the terminal and the browser program into Options, driven by one table
 * that the usage text is printed from as well. readOptions goes through the arguments in turn,
 * finds the row for each with optionFor, and lets that row set a flag, store a file name or call
 * its reader. For the terminal, checkTogether then refuses options that clash; the browser's
 * options skip that step. The first failure ends the parsing with one line of text, and the
 * options read so far are dropped.
 */
#include "session/CommandLine.h"

#include "console/NumberFormat.h"

namespace grulk {

namespace {

// The slowest and the fastest a replay goes.
constexpr double slowestSpeed = 1.0 / 64;
// Both bounds are allowed values themselves: readSpeed compares with >= and <=.
constexpr double fastestSpeed = 1024;

// Plain numbers, since an enum class has no | of its own and a row may belong to both programs: 1
// | 2 gives 3.
constexpr unsigned terminal = static_cast<unsigned>(Program::terminal);
constexpr unsigned browser = static_cast<unsigned>(Program::browser);

Result<void> readSeed(Options& options, const std::string& value) {
    // A value that is not such a number leaves seed empty. The test is on the optional, not on the
    // number in it, because 0 is a seed like the others.
    options.seed = wholeNumber<std::uint32_t>(value);
    if (!options.seed) return failure("--seed wants a whole number 0 to 4294967295, not '" + value + "'");
    return {};
}

// A place in the list of kept games: 1 or more.
std::optional<std::uint32_t> keptPlace(const std::string& value) {
    const auto place = wholeNumber<std::uint32_t>(value);
    // Places count from 1, so 0 is turned into the same empty result as text that is no number,
    // and the callers need one test for both.
    if (!place || *place == 0) return std::nullopt;
    return place;
}

Result<void> readPlace(Options& options, const std::string& value) {
    // Shares keptPlace with --send, so both options accept the same places; only the message
    // differs.
    options.watch = keptPlace(value);
    if (!options.watch) return failure("--watch wants a place 1 or more, not '" + value + "'");
    return {};
}

Result<void> readSendPlace(Options& options, const std::string& value) {
    options.send = keptPlace(value);
    if (!options.send) return failure("--send wants a place 1 or more, not '" + value + "'");
    return {};
}

Result<void> readServer(Options& options, const std::string& value) {
    // An empty text can arrive here from "--server=" or from an empty argument. Other text is
    // stored as it is, without a look at its form.
    if (value.empty()) return failure("option --server needs the board's address (https://HOST)");
    options.server = value;
    return {};
}

Result<void> readBoardName(Options& options, const std::string& value) {
    if (value.empty()) return failure("option --board-name needs a name");
    options.boardName = value;
    return {};
}

Result<void> readSpeed(Options& options, const std::string& value) {
    const auto speed = fraction(value);
    // Written as "not within the bounds" rather than "outside them": a NaN fails both comparisons
    // and so is refused, where speed < slowest || speed > fastest would let it through.
    if (!speed || !(*speed >= slowestSpeed && *speed <= fastestSpeed))
        return failure("--speed wants a number from 1/64 (0.015625) to 1024, not '" + value + "'");
    options.speed = *speed;
    return {};
}

Result<void> readName(Options& options, const std::string& value) {
    if (value.empty()) return failure("option --name needs a name");
    options.name = value;
    return {};
}

// A row without an argument must have flag set, and a row with one must have file or read, since
// readOptions follows these pointers without a further test. --watch has two rows, one for each
// program; their program bits do not overlap, so a lookup for one program finds just one of them.
// The browser's own rows need no help text because usageText skips them. Designated initialisers
// have to keep the order in which OptionRow declares its members.
const OptionRow rows[] = {
    {.name = "--seed",
     .argument = "N",
     .help = "play the game of seed N (a whole number 0 to 4294967295)",
     .programs = terminal | browser,
     .read = readSeed},
    {.name = "--load",
     .argument = "FILE",
     .help = "start with the saved game FILE",
     .programs = terminal,
     .file = &Options::load},
    {.name = "--resume",
     .help = "continue the game saved when the terminal last hung up",
     .programs = terminal,
     .flag = &Options::resume},
    {.name = "--record",
     .argument = "FILE",
     .help = "record the game into FILE, to replay it later",
     .programs = terminal,
     .file = &Options::record},
    {.name = "--name",
     .argument = "NAME",
     .help = "the name the game is kept under when no printout names it",
     .programs = terminal,
     .read = readName},
    {.name = "--speak",
     .argument = "FILE",
     .help = "append the game in words to FILE, a line at a time (a FIFO)",
     .programs = terminal,
     .file = &Options::speak},
    {.name = "--replay",
     .argument = "FILE",
     .help = "show a recorded game as it was played",
     .programs = terminal | browser,
     .file = &Options::replay},
    {.name = "--watch",
     .argument = "P",
     .help = "replay kept game P of --scores --all; --record FILE saves it",
     .programs = terminal,
     .read = readPlace},
    {.name = "--speed",
     .argument = "X",
     .help = "replay X times as fast, 1/64 to 1024 (a key pauses, q ends it)",
     .programs = terminal,
     .read = readSpeed},
    {.name = "--screens",
     .help = "replay without a terminal: every screen to standard output",
     .programs = terminal,
     .flag = &Options::screens},
    {.name = "--asciicast",
     .help = "an asciicast of the replay on standard output (no --speed)",
     .programs = terminal,
     .flag = &Options::asciicast},
    {.name = "--scores", .help = "the ten best games played here", .programs = terminal, .flag = &Options::scores},
    {.name = "--all", .help = "with --scores: every game", .programs = terminal, .flag = &Options::all},
    {.name = "--tsv",
     .help = "with --scores --all: as the lines of the old score file",
     .programs = terminal,
     .flag = &Options::tsv},
    {.name = "--daily",
     .help = "play the game of the day (its seed from the board)",
     .programs = terminal,
     .flag = &Options::daily},
    {.name = "--send",
     .argument = "P",
     .help = "send kept game P of --scores --all to the board",
     .programs = terminal,
     .read = readSendPlace},
    {.name = "--board",
     .help = "the board's best games (all time; with --daily, today's)",
     .programs = terminal,
     .flag = &Options::board},
    {.name = "--server",
     .argument = "URL",
     .help = "the board (default $GRULK_SERVER, else http://127.0.0.1:8631)",
     .programs = terminal,
     .read = readServer},
    {.name = "--board-name",
     .argument = "NAME",
     .help = "the name to send under, kept for the next sends",
     .programs = terminal,
     .read = readBoardName},
    {.name = "--secret",
     .help = "show the secret the board gave the name",
     .programs = terminal,
     .flag = &Options::showSecret},
    {.name = "--take-secret",
     .help = "keep a secret for the name, read from standard input",
     .programs = terminal,
     .flag = &Options::takeSecret},
    {.name = "--help", .shortName = "-h", .help = "this text", .programs = terminal, .flag = &Options::help},
    {.name = "--version",
     .shortName = "-V",
     .help = "the program's name, version and licence",
     .programs = terminal,
     .flag = &Options::version},
    {.name = "--continue", .programs = browser, .flag = &Options::continueInPlay},
    {.name = "--watch", .programs = browser, .flag = &Options::atPagePace},
};

// Names stand here in full and without their values: withValues looks each up by its exact name
// and adds the argument from its row. A name with no terminal row would be printed bare.
constexpr std::string_view forms[] = {
    "[--seed] [--load | --resume] [--record] [--speak] [--name]",
    "--replay | --watch [--speed] [--screens | --asciicast]",
    "--watch --record",
    "--daily [--record] [--speak] [--name] [--server]",
    "--send [--board-name] [--server]",
    "--board [--daily] [--server]",
    "--secret | --take-secret [--board-name] [--server]",
    "--scores [--all [--tsv]] | --help | --version",
};

const OptionRow* rowNamed(std::string_view name, Program program) {
    // The program is part of the match, so a name known only to the other program counts as
    // unknown. The test for an empty shortName keeps an empty name from matching the rows that
    // have none.
    for (const OptionRow& row : rows)
        if ((row.name == name || (!row.shortName.empty() && row.shortName == name)) && row.takenBy(program))
            return &row;
    return nullptr;
}

// The row a name on the command line stands for: its exact name, else the
// one long option it begins, as GNU programs take them; nullptr when none
// is, or when several are (begun then lists them).
const OptionRow* optionFor(std::string_view name, Program program, std::vector<const OptionRow*>& begun) {
    // The exact name goes first, or "--board" could never be given: it also begins "--board-name"
    // and would count as ambiguous.
    if (const OptionRow* exact = rowNamed(name, program)) return exact;
    // Short names are not completed. A bare "--", as left over from "--=x", is refused too, since
    // it begins every long name.
    if (name.size() <= 2 || !name.starts_with("--")) return nullptr;
    for (const OptionRow& row : rows)
        if (row.takenBy(program) && row.name.starts_with(name)) begun.push_back(&row);
    // "--see" begins only --seed and gives its row. "--re" begins --resume, --record and --replay,
    // so the result is nullptr and the caller finds three rows in begun.
    return begun.size() == 1 ? begun.front() : nullptr;
}

std::string ambiguous(std::string_view name, const std::vector<const OptionRow*>& begun) {
    std::string names;
    // Nothing goes before the first name, " or " before the last and a comma before those between:
    // "--re" gives "--resume, --record or --replay".
    for (std::size_t i = 0; i < begun.size(); ++i)
        names += std::string(i == 0 ? "" : i + 1 == begun.size() ? " or " : ", ") + std::string(begun[i]->name);
    return "option '" + std::string(name) + "' is ambiguous: it may be " + names;
}

// A form with each option's value named after it.
std::string withValues(std::string_view form) {
    std::string text;
    std::size_t at = 0;
    while (at < form.size()) {
        if (form[at] != '-') {
            text += form[at++];
            continue;
        }
        // A name runs to the next blank or closing bracket, or to the form's end, where
        // find_first_of gives npos and std::min brings it back to the size. Taking the whole name
        // at once keeps the inner hyphen of --board-name from starting another name.
        const std::size_t end = std::min(form.find_first_of(" ]", at), form.size());
        const std::string_view name = form.substr(at, end - at);
        text += name;
        // "[--seed]" becomes "[--seed N]", while "[--resume]" stays as it is because its row has
        // no argument.
        if (const OptionRow* row = rowNamed(name, Program::terminal); row && !row->argument.empty()) {
            text += ' ';
            text += row->argument;
        }
        at = end;
    }
    return text;
}

// The rules between the board's options and the others.
Result<void> checkBoardCalls(const Options& options) {
    const bool secrets = options.showSecret || options.takeSecret;
    // Showing and taking the secret count as one call between them, so that pair gets its own
    // message below instead of the general one.
    const int calls = (options.send ? 1 : 0) + (options.board ? 1 : 0) + (secrets ? 1 : 0);
    if (options.showSecret && options.takeSecret) return failure("--secret and --take-secret do not go together");
    if (calls > 1) return failure("--send, --board and --secret or --take-secret go one at a time");
    // --daily, --server and --board-name are left out because they may go with some of these calls
    // and have rules of their own below. --screens, --asciicast, --speed, --all and --tsv are
    // caught later in checkTogether, as they need a replay or --scores.
    const bool other = options.seed || options.load || options.resume || options.record || options.speak ||
                       options.name || options.replay || options.watch || options.scores;
    if (calls == 1 && other) return failure("--send, --board, --secret and --take-secret go alone");
    // --daily with --board passes: it asks for today's list.
    if (options.daily && (secrets || options.send)) return failure("--daily goes with a game played or with --board");
    // --record, --speak and --name are not in this list, so the day's game can be recorded, spoken
    // and named like another.
    if (options.daily &&
        (options.seed || options.load || options.resume || options.replay || options.watch || options.scores))
        return failure(
            "--daily plays the day's seed: not with --seed, --load, --resume, --replay, --watch or --scores");
    // --daily is not counted in calls, yet it takes its seed from the board, so it is named here
    // separately.
    if (options.server && calls == 0 && !options.daily)
        return failure("--server goes with --daily, --send, --board, --secret or --take-secret");
    if (options.boardName && !options.send && !secrets)
        return failure("--board-name goes with --send, --secret or --take-secret");
    return {};
}

// The rules between options, once each has been taken.
Result<void> checkTogether(const Options& options, bool speedGiven) {
    // The board's rules go first, so where a command breaks several rules it is their message the
    // player sees.
    if (auto board = checkBoardCalls(options); !board) return board;
    const bool replaying = options.replay || options.watch;
    if (options.replay && options.watch) return failure("--replay and --watch do not go together");
    if (options.speak && (replaying || options.scores)) return failure("--speak goes only with a game played");
    // --watch with --record copies a kept recording to a file instead of showing it. It is the one
    // case where --record may stand beside a replay: "--watch 3 --record f" passes the next
    // checks, "--replay g --record f" does not.
    const bool exporting = options.watch && options.record;
    if (exporting && (options.screens || options.asciicast))
        return failure("--watch with --record writes the recording: no --screens or --asciicast");
    if (replaying && (options.seed || options.load || (options.record && !exporting) || options.resume))
        return failure("--replay and --watch do not go with --seed, --load, --resume or --record");
    if (options.name && (replaying || options.scores)) return failure("--name goes only with a game played");
    // Uses speedGiven because options.speed is 1 by default: "--speed 1" without a replay could
    // not be told from no --speed at all.
    if (!replaying && (options.screens || options.asciicast || speedGiven))
        return failure("--screens, --asciicast and --speed go only with --replay or --watch");
    if (options.screens && options.asciicast) return failure("--screens and --asciicast do not go together");
    if (options.asciicast && speedGiven)
        return failure("--asciicast and --speed do not go together: the cast keeps the recorded times");
    if (options.load && options.resume) return failure("--load and --resume do not go together");
    if (options.all && !options.scores) return failure("--all goes only with --scores");
    // Together with the rule above this also ties --tsv to --scores, since --all has already been
    // refused without it.
    if (options.tsv && !options.all) return failure("--tsv goes only with --scores --all");
    // --speak and --name with --scores were refused further up; --all and --tsv are meant to go
    // with it and are not listed.
    if (options.scores && (replaying || options.seed || options.load || options.record || options.resume))
        return failure("--scores goes alone");
    return {};
}

}  // namespace

// The table has static storage, so the span stays valid for as long as the program runs.
std::span<const OptionRow> optionTable() { return rows; }

std::span<const std::string_view> commandForms() { return forms; }

namespace {

// The usage's lines are at most this wide.
constexpr std::size_t usageWidth = 80;

// A form's line, continued on further lines, indented under the form's start,
// where it would pass the usage's width; it breaks only between two groups.
std::string wrappedForm(const std::string& lead, const std::string& form) {
    std::string text = lead;
    std::size_t lineStart = 0;
    std::size_t at = 0;
    while (at < form.size()) {
        // The search starts one past the group's own start; from at itself it would find the same
        // " [" again and the loop would not move on.
        std::size_t next = form.find(" [", at + 1);
        if (next == std::string::npos) next = form.size();
        const std::string_view group = std::string_view(form).substr(at, next - at);
        // The first group stays beside the lead however wide it is. The first form reaches column
        // 79 with "[--speak FILE]", so " [--name NAME]", 14 more, goes to a second line.
        if (at > 0 && text.size() - lineStart + group.size() > usageWidth) {
            text += '\n';
            lineStart = text.size();
            text.append(lead.size(), ' ');
            text += group.substr(1);  // without the blank before it
        } else {
            text += group;
        }
        at = next;
    }
    return text;
}

}  // namespace

std::string usageText() {
    std::string text;
    for (const std::string_view form : forms) {
        // Both leads are 13 characters wide, so the forms start in the same column. text is empty
        // only for the first form, which gets the "usage:".
        text += wrappedForm(text.empty() ? "usage: grulk " : "       grulk ", withValues(form));
        text += '\n';
    }
    text += '\n';
    for (const OptionRow& row : rows) {
        if (!row.takenBy(Program::terminal)) continue;
        std::string names = "  ";
        if (!row.shortName.empty()) {
            names += row.shortName;
            names += ", ";
        }
        names += row.name;
        if (!row.argument.empty()) {
            names += ' ';
            names += row.argument;
        }
        // Help starts at column 18, or one blank after names that reach that far: "  --seed N" is
        // padded from 10 to 18, "  --board-name NAME" grows from 19 to 20.
        names.resize(std::max<std::size_t>(names.size() + 1, 18), ' ');
        text += names;
        text += row.help;
        text += '\n';
    }
    return text;
}

namespace {

// The options as the rows read them, without the rules between them.
Result<Options> readOptions(const std::vector<std::string>& arguments, Program program, bool& speedGiven) {
    Options options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // "--" ends the options, and since neither program takes plain arguments, something after
        // it is an error. A "--" that follows an option wanting a value is taken as that value and
        // does not get here.
        if (arguments[i] == "--") {
            if (i + 1 < arguments.size()) return failure("unexpected argument '" + arguments[i + 1] + "'");
            break;
        }
        std::string name = arguments[i];
        std::optional<std::string> value;
        // Splits at the first "=" only, so "--name=a=b" gives the value "a=b". Short names are not
        // split: "-h=1" is looked up whole and is unknown.
        if (const auto equals = name.find('='); name.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
        }
        std::vector<const OptionRow*> begun;
        const OptionRow* row = optionFor(name, program, begun);
        // Must come before the test of row, which is nullptr here as well; otherwise an ambiguous
        // name would be reported as unknown.
        if (begun.size() > 1) return failure(ambiguous(name, begun));
        if (!row) return failure("unknown option '" + arguments[i] + "'");
        // From here the messages use the full name, even where the player typed only its
        // beginning.
        name = row->name;
        if (row->argument.empty()) {
            if (value) return failure("option " + name + " takes no value");
            options.*(row->flag) = true;
        } else {
            if (!value) {
                if (i + 1 >= arguments.size()) return failure("option " + name + " needs a value");
                // Steps over the argument it takes, whatever it looks like: in "--name --speak"
                // the name is "--speak". An option given twice keeps its last value.
                value = arguments[++i];
            }
            if (row->file) {
                if (value->empty()) return failure("option " + name + " needs a file name");
                options.*(row->file) = *value;
            } else if (auto read = row->read(options, *value); !read) {
                return failure(read.error());
            }
        }
        // Recognises --speed by its reader, so the spelling on the command line does not matter.
        speedGiven = speedGiven || row->read == readSpeed;
    }
    return options;
}

}  // namespace

Result<Options> parseCommandLine(const std::vector<std::string>& arguments) {
    bool speedGiven = false;  // even at 1, the speed it goes anyway
    auto options = readOptions(arguments, Program::terminal, speedGiven);
    // --help and --version skip the rules between options, so "--help --all" still gives the help.
    // Each option must still be readable: "--help --seed x" fails.
    if (!options || options->help || options->version) return options;
    if (auto together = checkTogether(*options, speedGiven); !together) return failure(together.error());
    return options;
}

Result<Options> parseBrowserArguments(const std::vector<std::string>& arguments) {
    bool speedGiven = false;
    // speedGiven is only there to satisfy readOptions: --speed has no browser row, and no rules
    // follow that would ask for it.
    return readOptions(arguments, Program::browser, speedGiven);
}

}  // namespace grulk
