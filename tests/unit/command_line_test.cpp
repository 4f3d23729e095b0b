/*
 * Checks the parser of the command line for the terminal and for the browser, the usage text, and
 * the manual page. All of them are held against one source, optionTable and commandForms, so an
 * option that is added, renamed or reordered there must be matched in man/grulk.6. The parser
 * tests feed word lists to parseCommandLine or parseBrowserArguments and look at the parsed
 * options or at the error line. The manual tests build the roff text that the table calls for and
 * compare it with the sections read from the page.
 */
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "session/CommandLine.h"

using namespace grulk;

namespace {

// Copies the literals into strings, so that each row of a table owns its arguments.
std::vector<std::string> words(std::initializer_list<const char*> list) { return {list.begin(), list.end()}; }

TEST(CommandLine, OptionsTakeTheirValuesEitherWay) {
    struct Case {
        std::vector<std::string> arguments;
        // What must be true of the parsed options; it is called only after the parse has
        // succeeded.
        std::function<bool(const Options&)> holds;
    };
    // The rows sit on the edges of the accepted ranges. A seed goes up to 4294967295, the largest
    // 32-bit unsigned number, and its leading zeros do not count against it. A speed runs from
    // 1/64 to 1024 and may be a decimal or a fraction. For a fraction the quotient is what must be
    // in range, so 2048/2 passes as 1024. A closing "--" with nothing after it is accepted.
    const Case cases[] = {
        {{}, [](const Options& o) { return !o.seed && !o.load && !o.replay && !o.help; }},
        {words({"--seed", "12"}), [](const Options& o) { return o.seed == 12u; }},
        {words({"--seed=4294967295"}), [](const Options& o) { return o.seed == 4294967295u; }},
        {words({"--seed=0", "--record", "a.rec"}),
         [](const Options& o) { return o.seed == 0u && o.record == "a.rec"; }},
        {words({"--load=my game.grk"}), [](const Options& o) { return o.load == "my game.grk"; }},
        {words({"--replay", "r", "--speed", "2.5", "--screens"}),
         [](const Options& o) { return o.replay == "r" && o.speed == 2.5 && o.screens; }},
        {words({"--replay=r", "--asciicast"}), [](const Options& o) { return o.asciicast && !o.screens; }},
        {words({"--resume"}), [](const Options& o) { return o.resume; }},
        {words({"--seed", "3", "--speak", "fifo"}), [](const Options& o) { return o.seed == 3u && o.speak == "fifo"; }},
        {words({"--scores"}), [](const Options& o) { return o.scores; }},
        {words({"--help", "--bogus-after-help"}), [](const Options&) { return false; }},
        {words({"--version"}), [](const Options& o) { return o.version; }},
        {words({"-V"}), [](const Options& o) { return o.version; }},
        {words({"-h"}), [](const Options& o) { return o.help; }},
        {words({"--seed", "00000000001"}), [](const Options& o) { return o.seed == 1u; }},
        {words({"--seed", "7", "--"}), [](const Options& o) { return o.seed == 7u; }},
        {words({"--scores", "--all"}), [](const Options& o) { return o.scores && o.all; }},
        {words({"--replay", "r", "--speed", "0.015625"}), [](const Options& o) { return o.speed == 1.0 / 64; }},
        {words({"--replay", "r", "--speed", "1024"}), [](const Options& o) { return o.speed == 1024; }},
        {words({"--replay", "r", "--speed", "1/64"}), [](const Options& o) { return o.speed == 1.0 / 64; }},
        {words({"--replay", "r", "--speed=3/4"}), [](const Options& o) { return o.speed == 0.75; }},
        {words({"--replay", "r", "--speed", "2048/2"}), [](const Options& o) { return o.speed == 1024; }},
        {words({"--replay", "r", "--speed", ".5"}), [](const Options& o) { return o.speed == 0.5; }},
        {words({"--replay", "r", "--speed", "1E+01"}), [](const Options& o) { return o.speed == 10; }},
        {words({"--watch", "3", "--speed", "1/2", "--screens"}),
         [](const Options& o) { return o.watch == 3u && o.speed == 0.5 && o.screens; }},
    };
    for (const Case& c : cases) {
        const auto parsed = parseCommandLine(c.arguments);
        // The first row has no arguments at all, so arguments[0] may not be read without this
        // test.
        const std::string shown = c.arguments.empty() ? "(none)" : c.arguments[0];
        // This row is the odd one out: it expects a refusal, and its predicate is never called.
        if (shown == "--help") {
            EXPECT_FALSE(parsed.ok()) << "an unknown option is refused even with --help";
            continue;
        }
        ASSERT_TRUE(parsed.ok()) << shown << ": " << parsed.error();
        EXPECT_TRUE(c.holds(*parsed)) << shown;
    }
}

TEST(CommandLine, MistakesAreRefusedWithOneLine) {
    // Many rows are near misses of an accepted one. 0.015 and 1/65 fall just under 1/64
    // (0.015625), while 1025 and 2049/2 (1024.5) fall just over 1024. Others hold options that are
    // fine alone but not together, or that need a partner: --speed and --screens need something to
    // replay, and --all needs --scores. Even --speed=1 is refused beside --asciicast, though it
    // would change nothing.
    const std::vector<std::string> mistakes[] = {
        words({"--bogus"}),
        words({"play"}),
        words({"-s", "1"}),
        words({"--seed"}),
        words({"--seed", "-1"}),
        words({"--seed", "4294967296"}),
        words({"--seed", "1.5"}),
        words({"--seed", ""}),
        words({"--seed", "12x"}),
        words({"--speed", "2"}),
        words({"--screens"}),
        words({"--asciicast"}),
        words({"--asciicast=yes", "--replay", "r"}),
        words({"--replay", "r", "--screens", "--asciicast"}),
        words({"--replay", "r", "--seed", "1"}),
        words({"--replay", "r", "--load", "g"}),
        words({"--replay", "r", "--record", "x"}),
        words({"--replay", "r", "--speed", "0"}),
        words({"--replay", "r", "--speed", "fast"}),
        words({"--load", "a", "--resume"}),
        words({"--speak"}),
        words({"--speak="}),
        words({"--replay", "r", "--speak", "f"}),
        words({"--scores", "--speak", "f"}),
        words({"--scores", "--seed", "3"}),
        words({"--resume=yes"}),
        words({"--load="}),
        words({"--replay", "r", "--speed", "1e-300"}),
        words({"--replay", "r", "--speed", "0.015"}),
        words({"--replay", "r", "--speed", "1025"}),
        words({"--replay", "r", "--speed", "nan"}),
        words({"--seed", "04294967296"}),
        words({"--seed", "1e3"}),
        words({"--seed", "0x10"}),
        words({"--", "play"}),
        words({"--all"}),
        // A fraction out of the range, of no number, or by zero.
        words({"--replay", "r", "--speed", "1/65"}),
        words({"--replay", "r", "--speed", "2049/2"}),
        words({"--replay", "r", "--speed", "1/0"}),
        words({"--replay", "r", "--speed", "0/5"}),
        words({"--replay", "r", "--speed", "1/"}),
        words({"--replay", "r", "--speed", "/4"}),
        words({"--replay", "r", "--speed", "1/2/3"}),
        words({"--replay", "r", "--speed", "1//2"}),
        words({"--replay", "r", "--speed", "-1/2"}),
        words({"--replay", "r", "--speed", "0x10"}),
        words({"--replay", "r", "--speed", " 2"}),
        // The cast keeps the recorded times.
        words({"--replay", "r", "--asciicast", "--speed", "4"}),
        words({"--watch", "1", "--speed=1", "--asciicast"}),
        // The browser program's options are not the terminal's.
        words({"--continue"}),
        words({"--watch", "--replay", "r"}),
    };
    for (const auto& arguments : mistakes) {
        const auto parsed = parseCommandLine(arguments);
        // Each row has at least one word, so arguments[0] can be printed. The assertion stops here
        // on a success, because error() is read next.
        ASSERT_FALSE(parsed.ok()) << arguments[0];
        const std::string& message = parsed.error();
        EXPECT_FALSE(message.empty());
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
}

TEST(CommandLine, LongOptionsTakeAnyUniquePrefix) {
    // --sco is long enough to part --scores from --screens, which share --sc.
    const auto parsed = parseCommandLine(words({"--sco", "--al", "--ts"}));
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    EXPECT_TRUE(parsed->scores && parsed->all && parsed->tsv);
    // A shortened name takes its value either way, after an equals sign or as the next word.
    const auto valued = parseCommandLine(words({"--see=9", "--rec", "a.rec", "--na", "Kim"}));
    ASSERT_TRUE(valued.ok()) << valued.error();
    EXPECT_EQ(valued->seed, 9u);
    EXPECT_EQ(valued->record, "a.rec");
    EXPECT_EQ(valued->name, "Kim");
    // Every option of the table is taken by its name less its last letter
    // when no other begins so, and never taken by a prefix that several begin.
    for (const OptionRow& row : optionTable()) {
        if (!row.takenBy(Program::terminal)) continue;
        // Dropping one letter gives the longest prefix that is not the full name, and so the one
        // most likely to be unique.
        const std::string prefix(row.name.substr(0, row.name.size() - 1));
        // The row's own name is always among these, so a size of one means that the prefix is
        // unique.
        std::vector<std::string> begun;
        for (const OptionRow& other : optionTable())
            if (other.takenBy(Program::terminal) && other.name.starts_with(prefix))
                begun.push_back(std::string(other.name));
        std::vector<std::string> arguments{prefix};
        // The value only has to be there. Whether "1" suits the option does not matter, since the
        // checks below look at how the name was resolved.
        if (!row.argument.empty()) arguments.push_back("1");
        const auto taken = parseCommandLine(arguments);
        // For example, --boar begins both --board and --board-name, so it must be refused with
        // both names in the message.
        if (begun.size() > 1) {
            ASSERT_FALSE(taken.ok()) << prefix;
            for (const std::string& name : begun)
                EXPECT_NE(taken.error().find(name), std::string::npos) << taken.error();
        } else if (!taken.ok()) {
            // A unique prefix may still lead to a refusal for another reason: --al is resolved to
            // --all, which is not allowed without --scores. Only the two messages about the name
            // itself are ruled out.
            EXPECT_EQ(taken.error().find("unknown option"), std::string::npos) << prefix << ": " << taken.error();
            EXPECT_EQ(taken.error().find("ambiguous"), std::string::npos) << prefix << ": " << taken.error();
        }
    }
    // An ambiguous prefix names every option it begins; an exact name wins.
    const auto ambiguous = parseCommandLine(words({"--sc"}));
    ASSERT_FALSE(ambiguous.ok());
    // The names are listed in full, so the wording and the order of the two are fixed here.
    EXPECT_EQ(ambiguous.error(), "option '--sc' is ambiguous: it may be --screens or --scores");
    EXPECT_FALSE(parseCommandLine(words({"--s"})).ok());
    EXPECT_EQ(parseCommandLine(words({"--bogus"})).error(), "unknown option '--bogus'");
    // A prefix is a long option's only: a short option and "-" are not shortened.
    EXPECT_FALSE(parseCommandLine(words({"-"})).ok());
    EXPECT_FALSE(parseCommandLine(words({"--continue"})).ok()) << "the browser's options stay the browser's";
}

TEST(CommandLine, TheUsageNamesEveryOption) {
    // This list is written out by hand and not taken from the table, so a row lost from the table
    // is noticed here, which the test below could not do.
    const std::string usage = usageText();
    for (const char* option : {"--seed", "--load", "--resume", "--record", "--speak", "--replay", "--speed",
                               "--screens", "--asciicast", "--scores", "--all", "--help", "--version"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}

TEST(CommandLine, TheUsageComesFromTheTable) {
    const std::string usage = usageText();
    // With a start position of 0, rfind can match only at the beginning, so this checks that the
    // usage opens with these lines without searching the rest.
    EXPECT_EQ(usage.rfind("usage: grulk [--seed N] [--load FILE | --resume] [--record FILE] [--speak FILE]\n"
                          "             [--name NAME]\n"
                          "       grulk --replay FILE | --watch P [--speed X] [--screens | --asciicast]\n"
                          "       grulk --watch P --record FILE\n"
                          "       grulk --daily [--record FILE] [--speak FILE] [--name NAME] [--server URL]\n"
                          "       grulk --send P [--board-name NAME] [--server URL]\n"
                          "       grulk --board [--daily] [--server URL]\n"
                          "       grulk --secret | --take-secret [--board-name NAME] [--server URL]\n"
                          "       grulk --scores [--all [--tsv]] | --help | --version\n\n",
                          0),
              0u)
        << usage;
    EXPECT_EQ(usage.find("--continue"), std::string::npos);
    for (const OptionRow& row : optionTable()) {
        if (!row.takenBy(Program::terminal)) {
            // An empty help text goes with an option that the terminal does not take, and no usage
            // line is looked for.
            EXPECT_EQ(row.help, "") << row.name << " is the browser's only";
            continue;
        }
        std::string names = std::string(row.shortName.empty() ? "" : std::string(row.shortName) + ", ") +
                            std::string(row.name) + (row.argument.empty() ? "" : " " + std::string(row.argument));
        // The help text starts after at least one blank and never before the sixteenth character.
        // "-h, --help" has 10 characters and is filled to 16, while a text of 17 grows to 18.
        names.resize(std::max<std::size_t>(names.size() + 1, 16), ' ');
        EXPECT_NE(usage.find("\n  " + names + std::string(row.help) + "\n"), std::string::npos) << row.name;
    }
}

TEST(CommandLine, TheBoardsOptionsGoWithTheirCalls) {
    const auto taken = parseCommandLine(words({"--send", "3", "--board-name=Ann B", "--server", "https://b.example"}));
    ASSERT_TRUE(taken.ok()) << taken.error();
    EXPECT_EQ(taken->send, 3u);
    EXPECT_EQ(taken->boardName, "Ann B");
    EXPECT_EQ(taken->server, "https://b.example");
    // --daily plays by itself and also goes with --board, while --server is accepted beside every
    // call used here.
    const std::vector<std::string> fine[] = {
        words({"--daily"}),
        words({"--daily", "--record", "r", "--speak", "f", "--name", "n", "--server", "http://[::1]"}),
        words({"--board"}),
        words({"--board", "--daily", "--server", "https://b"}),
        words({"--secret", "--board-name", "Ann"}),
        words({"--take-secret", "--server", "https://b"}),
    };
    for (const auto& arguments : fine) EXPECT_TRUE(parseCommandLine(arguments).ok()) << arguments[0];
    // --server and --board-name are refused without a call to go with, and --board does not take
    // --board-name. The calls exclude one another, and --send counts from 1, so 0 is no valid
    // value. --daily does not go with another seed, a saved game or a replay.
    const std::vector<std::string> mistakes[] = {
        words({"--send", "0"}),
        words({"--send", "x"}),
        words({"--send"}),
        words({"--server", "https://b"}),
        words({"--server="}),
        words({"--board-name", "Ann"}),
        words({"--board-name=", "--send", "1"}),
        words({"--send", "1", "--board"}),
        words({"--send", "1", "--seed", "3"}),
        words({"--send", "1", "--daily"}),
        words({"--board", "--scores"}),
        words({"--board", "--board-name", "Ann"}),
        words({"--secret", "--take-secret"}),
        words({"--secret", "--daily"}),
        words({"--daily", "--seed", "4"}),
        words({"--daily", "--load", "g"}),
        words({"--daily", "--resume"}),
        words({"--daily", "--replay", "r"}),
        words({"--daily", "--scores"}),
        words({"--daily=yes"}),
    };
    for (const auto& arguments : mistakes) {
        const auto parsed = parseCommandLine(arguments);
        // Many rows begin with the same word, so the second one is printed too where there is one.
        EXPECT_FALSE(parsed.ok()) << arguments[0] << " " << (arguments.size() > 1 ? arguments[1] : "");
    }
}

TEST(CommandLine, TheBrowserTakesItsOwnOptions) {
    const auto page = [](std::initializer_list<const char*> list) { return parseBrowserArguments(words(list)); };
    const auto continued = page({"--continue"});
    ASSERT_TRUE(continued.ok()) << continued.error();
    EXPECT_TRUE(continued->continueInPlay);
    // Here --watch is a plain switch and takes no value. It sets atPagePace and leaves watch, the
    // field for the terminal's numbered form, unset. The terminal's parser refuses the same pair
    // of options.
    const auto watched = page({"--watch", "--replay", "recording"});
    ASSERT_TRUE(watched.ok()) << watched.error();
    EXPECT_TRUE(watched->atPagePace);
    EXPECT_EQ(watched->replay, "recording");
    EXPECT_FALSE(watched->watch);
    const auto seeded = page({"--seed", "42"});
    ASSERT_TRUE(seeded.ok()) << seeded.error();
    EXPECT_EQ(seeded->seed, 42u);
    EXPECT_FALSE(page({"--seed", "x"}).ok());
    // The extra word stands in for a value, so that --record and --load are not refused merely for
    // lacking one.
    for (const char* terminalOnly : {"--record", "--scores", "--help", "--speed", "--load"})
        EXPECT_FALSE(page({terminalOnly, "v"}).ok()) << terminalOnly;
}

// The manual's synopsis as roff: a line of the source for each form, filled
// to 80 columns, the option names bold and their values italic.
std::string manualSynopsis() {
    std::string text;
    for (const std::string_view form : commandForms()) {
        // The break goes between forms only; the first form follows the heading directly.
        if (!text.empty()) text += ".br\n";
        text += ".B grulk\n";
        std::string line;
        // Adds a word to the current source line, or starts a new line when it would pass 80
        // characters. A line of 74 still takes a word of 5 (74 + 1 + 5 = 80), but a line of 75
        // does not. The font escapes are part of the word and count as well. A word too long for
        // any line gets one to itself, since an empty line is never flushed.
        const auto put = [&](const std::string& word) {
            if (!line.empty() && line.size() + 1 + word.size() > 80) {
                text += line + "\n";
                line.clear();
            }
            line += (line.empty() ? "" : " ") + word;
        };
        std::istringstream words{std::string(form)};
        for (std::string word; words >> word;) {
            // A word without a hyphen, such as a bar between choices, holds no option name and is
            // passed on as it is.
            const auto start = word.find('-');
            if (start == std::string::npos) {
                put(word);
                continue;
            }
            // The name runs from the first hyphen to the first closing bracket, or to the end of
            // the word. For "[--seed]" the start is 1 and the end is 7, which gives "--seed" with
            // "[" before it and "]" after it. The brackets stay outside the bold.
            const auto end = word.find(']', start);
            const std::string name = word.substr(start, end == std::string::npos ? end : end - start);
            std::string bold = word.substr(0, start) + "\\fB";
            // In roff a bare hyphen may be set as a typographic one; the escaped form keeps the
            // minus sign that a user has to type.
            for (const char c : name) bold += c == '-' ? std::string("\\-") : std::string(1, c);
            bold += "\\fR";
            const OptionRow* row = nullptr;
            // Only a row of the terminal may supply the value, because an option like --watch
            // takes one there and none in the browser.
            for (const OptionRow& candidate : optionTable())
                if (candidate.name == name && candidate.takenBy(Program::terminal)) row = &candidate;
            EXPECT_NE(row, nullptr) << name;
            const std::string after = end == std::string::npos ? "" : word.substr(end);
            // EXPECT_NE above does not stop the function, so row may still be null here. The
            // closing bracket goes after the value: "[--seed]" with the value N ends in N and then
            // "]".
            if (row && !row->argument.empty()) {
                put(bold);
                put("\\fI" + std::string(row->argument) + "\\fR" + after);
            } else {
                put(bold + after);
            }
        }
        // Writes out the last, partly filled line of the form.
        text += line + "\n";
    }
    return text;
}

// The tag the manual gives an option in its list.
std::string manualTag(const OptionRow& row) {
    const auto roff = [](std::string_view name) {
        std::string text;
        for (const char c : name) text += c == '-' ? std::string("\\-") : std::string(1, c);
        return text;
    };
    // .BR and .BI set their arguments in alternating fonts and join them without a space. The
    // comma and the blank before the value therefore stand inside quotes, as in .BI \-\-seed " N".
    if (!row.shortName.empty()) return ".BR " + roff(row.shortName) + " \", \" " + roff(row.name);
    if (!row.argument.empty()) return ".BI " + roff(row.name) + " \" " + std::string(row.argument) + "\"";
    return ".B " + roff(row.name);
}

// The lines of the manual's section, without its heading.
std::vector<std::string> manualSection(const std::string& heading) {
    // If the page cannot be opened the loop reads nothing and the list stays empty, which then
    // fails the comparisons instead of passing unnoticed.
    std::ifstream in(GRULK_MANUAL);
    std::vector<std::string> lines;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        // Every .SH line switches the state, on for the wanted heading and off for any other, so a
        // section ends where the next begins. The heading must match to the letter.
        if (line.rfind(".SH ", 0) == 0) inside = line == ".SH " + heading;
        else if (inside) lines.push_back(line);
    }
    return lines;
}

TEST(CommandLine, TheManualListsTheTablesOptions) {
    std::string synopsis;
    for (const std::string& line : manualSection("SYNOPSIS")) synopsis += line + "\n";
    EXPECT_EQ(synopsis, manualSynopsis()) << "the SYNOPSIS of man/grulk.6 should read:\n" << manualSynopsis();

    std::vector<std::string> tags;
    const std::vector<std::string> options = manualSection("OPTIONS");
    // The bound is written as i + 1 < size so that an empty section is skipped without wrapping
    // below zero, and a .TP on the last line is not read past.
    for (std::size_t i = 0; i + 1 < options.size(); ++i)
        if (options[i] == ".TP") tags.push_back(options[i + 1]);
    std::vector<std::string> wanted;
    for (const OptionRow& row : optionTable())
        if (row.takenBy(Program::terminal)) wanted.push_back(manualTag(row));
    // Comparing whole lists also catches a tag too many, a repeated one, or one out of order.
    EXPECT_EQ(tags, wanted) << "the OPTIONS of man/grulk.6 list an option a .TP, in the table's order";
}

}  // namespace
