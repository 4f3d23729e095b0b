// Recordings write every result the platform brought in; replays feed them
// back and show the same screens, or stop at the first event that differs.
#include "recording/Recording.h"

#include <cstdio>
#include <optional>

#include "console/Console.h"
#include "session/Replay.h"
#include "support/GameFixture.h"

using namespace grulk;

namespace {

// The screens a replay shows, kept.
struct KeptScreens : ReplayView {
    std::vector<std::string> screens;
    // Keeps a screen only if its text differs from the one kept last, so drawing the same picture
    // twice in a row counts once. A screen that comes back later is kept again.
    void present(const Grid& grid) override {
        std::string text;
        for (int row = 1; row <= screenRows; ++row) text += rowText(grid, row) + "\n";
        if (screens.empty() || screens.back() != text) screens.push_back(text);
    }
    // Returns at once, so a replay does not take as long as the recorded game did.
    void waitUntil(double) override {}
};

// Sends the grids through the same filter a replay uses, so that both lists drop repeats alike and
// can be compared directly.
std::vector<std::string> screensOf(const std::vector<Grid>& grids) {
    KeptScreens kept;
    for (const Grid& grid : grids) kept.present(grid);
    return kept.screens;
}

// A played game, recorded: the title, a save, a refused key, a load, quit with a printout.
std::string recordedGame(ScriptedPlatform& platform, std::uint32_t seed) {
    // open_memstream fills in text and size, at the latest when the stream is closed. The buffer
    // then belongs to this function, which copies it into a string and frees it.
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    {
        // Seeds the draws made once the tape has run out; none are taped here. The same number
        // goes into the start options, and from there into the recording's header.
        platform.drawsAfterTape.emplace(seed);
        platform.clock = 40000.25;
        // The keys are queued in the order the game asks for them: the blank ends the title, n
        // declines the instructions, and the k after lmissing dismisses the error. A missing key
        // would shift the meaning of those after it.
        platform.type(" n");
        platform.type("vgame.grk\r");
        platform.type("z ");
        platform.type("lgame.grk\r");
        platform.type("lmissing\rk");
        platform.type("qy Tess\r");
        StartOptions start;
        start.seed = seed;
        // Stands between the console and the scripted platform, so that what the game receives
        // passes through it and is written to out. The block ends before fclose, which means the
        // recorder is gone before its stream is closed.
        RecordingPlatform recorder(platform, out, start, "test");
        Console console(recorder);
        Game game(console);
        try {
            runGame(game, start);
        } catch (const ProgramExit& end) {
            // Quitting leaves runGame as a ProgramExit, whose status belongs in the recording's
            // closing end line.
            recorder.recordEnd(end);
        }
    }
    std::fclose(out);
    std::string recording(text, size);
    std::free(text);
    return recording;
}

// A replay that stops on a difference or a bad header fills error. A recording that merely runs
// out sets cutShort and leaves error empty.
struct Replayed {
    std::vector<std::string> screens;
    std::string error;
    bool cutShort = false;
};

Replayed replay(const std::string& recording) {
    Replayed result;
    // fmemopen wants a non-const buffer even for reading, hence the cast. It reads the string's
    // own bytes, so recording has to stay alive until fclose.
    std::FILE* in = fmemopen(const_cast<char*>(recording.data()), recording.size(), "r");
    KeptScreens view;
    // The header comes first because it supplies the start options that both the platform and
    // runGame need.
    if (const auto start = readRecordingHeader(in); !start) {
        result.error = start.error();
    } else {
        ReplayPlatform platform(in, view, *start);
        Console console(platform);
        Game game(console);
        try {
            runGame(game, *start);
        } catch (const ProgramExit& end) {
            // The order of these branches matters. Running out of recording also arrives as a
            // reason, so it is picked out before other reasons are taken as errors. An empty
            // reason means the game itself ended, and finish then checks that against the
            // recording.
            if (end.reason == replayCutShort) result.cutShort = true;
            else if (!end.reason.empty()) result.error = end.reason;
            else if (const auto finished = platform.finish(end); !finished) result.error = finished.error();
        }
    }
    std::fclose(in);
    result.screens = view.screens;
    return result;
}

// Each event without the seconds it came at.
std::string withoutTimes(const std::string& recording) {
    std::string out;
    std::size_t at = 0;
    for (int line = 1; at < recording.size(); ++line) {
        // Relies on a line end after the last line too, which a finished recording has.
        const std::size_t end = recording.find('\n', at);
        std::string text = recording.substr(at, end - at);
        if (line > 4) text = text.substr(text.find(' ') + 1);
        out += text + "\n";
        at = end + 1;
    }
    return out;
}

// Changes the first occurrence only. A missing from fails the test, so a case meant to damage a
// recording cannot go through with an undamaged one.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

TEST(Recording, FieldsAreEscapedSoThatTheyReadBack) {
    for (const std::string& bytes : {std::string(""), std::string("game.grk"), std::string("my game%.grk"),
                                     std::string("\r\n,\"\x1a", 5), std::string("\0\xff\xc3\xa9", 4)}) {
        const std::string field = escapeField(bytes);
        // Blanks separate the parts of an event and a line end closes it, so neither may stand
        // inside a field.
        EXPECT_EQ(field.find_first_of(" \n\r"), std::string::npos);
        EXPECT_EQ(unescapeField(field), bytes) << field;
    }
    // The empty text is not a field, so empty bytes have to be written as something that is not
    // empty. A % needs two hex digits after it, which these cases lack.
    for (const char* bad : {"", "abc", ":%4", ":%G0", ":a b", ":%zz"}) EXPECT_FALSE(unescapeField(bad)) << bad;
}

TEST(Recording, TheSameSeedAndKeysGiveTheSameScreens) {
    ScriptedPlatform first;
    const std::string recording = recordedGame(first, 77);
    ScriptedPlatform second;
    // The seconds may differ from run to run, so they are removed before the comparison.
    EXPECT_EQ(withoutTimes(recordedGame(second, 77)), withoutTimes(recording));
    EXPECT_EQ(screensOf(first.shown), screensOf(second.shown));

    // Searching backwards from position 0 can only match at the very start, which makes this a
    // test for a prefix.
    EXPECT_EQ(recording.rfind("grulk-recording 1\nprogram grulk test\nseed 77\nload -\n", 0), 0u);
    EXPECT_NE(recording.find(" clock 40000.25\n"), std::string::npos);
    EXPECT_NE(recording.find(" write :game.grk ok :"), std::string::npos);
    EXPECT_NE(recording.find(" read :game.grk ok :"), std::string::npos);
    EXPECT_NE(recording.find(" read :missing error :File%20not%20found\n"), std::string::npos);
    EXPECT_NE(recording.find(" print ok\n"), std::string::npos);
    EXPECT_EQ(recording.substr(recording.size() - 12), " end exit 0\n");

    const Replayed replayed = replay(recording);
    EXPECT_EQ(replayed.error, "");
    EXPECT_FALSE(replayed.cutShort);
    EXPECT_EQ(replayed.screens, screensOf(first.shown));
}

TEST(Recording, ADamagedOrDifferentRecordingStopsTheReplay) {
    ScriptedPlatform platform;
    const std::string recording = recordedGame(platform, 5);
    struct Case {
        const char* what;
        std::string text;
        const char* error;  // a part of the message
    };
    const auto keyAt = recording.find(" key :n\n");
    // Counts the line ends before the event and adds one. keyAt lies inside the event's own line,
    // whose end is therefore not counted.
    const std::string line =
        std::to_string(std::count(recording.begin(), recording.begin() + static_cast<long>(keyAt), '\n') + 1);
    const Case cases[] = {
        {"another version", replaced(recording, "grulk-recording 1", "grulk-recording 2"), "format version 2"},
        {"not a recording", "hello\n", "header"},
        {"a bad seed", replaced(recording, "seed 5\n", "seed x\n"), "seed"},
        {"a damaged line", replaced(recording, " key :n\n", " key\n"), ("line " + line).c_str()},
        {"a key where the game reads the clock", replaced(recording, " clock 40000.25\n", " key :x\n"),
         "where the game reads the clock"},
        {"other saved bytes", replaced(recording, " write :game.grk ok :100", " write :game.grk ok :101"),
         "other bytes"},
        {"another file name", replaced(recording, " write :game.grk", " write :other.grk"), "saves the file"},
    };
    for (const Case& c : cases) {
        const Replayed replayed = replay(c.text);
        EXPECT_NE(replayed.error.find(c.error), std::string::npos) << c.what << ": " << replayed.error;
    }
}

TEST(Recording, ARecordingCutShortReplaysToItsLastEvent) {
    ScriptedPlatform platform;
    const std::string recording = recordedGame(platform, 9);
    // find gives the blank before key, and four characters from there are " key", so the last line
    // keeps the event's name but loses its field and its line end.
    const std::string cut = recording.substr(0, recording.find(" key :z\n") + 4);  // mid-line, as a crash leaves it
    const Replayed replayed = replay(cut);
    EXPECT_EQ(replayed.error, "");
    EXPECT_TRUE(replayed.cutShort);
    ASSERT_FALSE(replayed.screens.empty());
    // The replay stops where the game waits for the lost key, so the last screen is the one asking
    // for a command.
    EXPECT_NE(replayed.screens.back().find("Enter your Command."), std::string::npos);
}

// A shared board keeps a game's recording only up to its ending screen.
TEST(Recording, ARecordingKeptUpToItsEndingReplaysAsWhole) {
    ScriptedPlatform platform;
    std::string recording = recordedGame(platform, 7);
    long endingAt = -1;
    std::FILE* in = fmemopen(recording.data(), recording.size(), "r");
    KeptScreens whole;
    SessionHooks hooks;
    // Notes how far the stream has been read when the game reports its ending, which is where the
    // recording is cut below.
    hooks.onEnding = [&](const GameState&, Ending, std::optional<std::uint32_t>) { endingAt = std::ftell(in); };
    ASSERT_EQ(replayRecording(in, whole, {}, hooks).status, 0);
    std::fclose(in);
    ASSERT_GT(endingAt, 0);

    std::string kept = recording.substr(0, static_cast<std::size_t>(endingAt));
    in = fmemopen(kept.data(), kept.size(), "r");
    KeptScreens view;
    const ReplayOutcome outcome = replayRecording(in, view);
    std::fclose(in);
    // The kept part has no end event, yet counts as whole because the game reached its ending. A
    // cut in the middle of a game gives the same status but also a message.
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.message, "");
    ASSERT_FALSE(view.screens.empty());
    // Fewer screens show that the cut removed something; those that remain have to be the first
    // ones of the whole replay.
    ASSERT_LT(view.screens.size(), whole.screens.size());
    for (std::size_t i = 0; i < view.screens.size(); ++i) EXPECT_EQ(view.screens[i], whole.screens[i]) << i;
}

TEST(Recording, TheReplayDriverSaysWhyItStopped) {
    ScriptedPlatform platform;
    const std::string recording = recordedGame(platform, 5);
    const std::string ending = " end exit 0\n";
    const std::string withoutEnd = recording.substr(0, recording.size() - ending.size());
    struct Case {
        const char* what;
        std::string text;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {"as recorded", recording, 0, ""},
        {"not a recording", "hello\n", 1,
         "the replay stopped: line 1 is not a recording's header: it should begin 'grulk-recording '"},
        {"a bad start", replaced(recording, "load -\n", "load\n"), 1,
         "the replay stopped: line 4 is damaged: it should say how the game started"},
        {"cut short", recording.substr(0, recording.find(" key :z\n") + 4), 0, std::string(replayCutShort)},
        {"another status", withoutEnd + " end exit 3\n", 1, "ends with status 0"},
        {"an end without its parts", withoutEnd + " end\n", 1, "'end' lacks a part"},
        {"another event at the end", withoutEnd + " drop\n", 1, "has 'drop' where the game ends with status 0"},
        {"a key where the game reads the clock", replaced(recording, " clock 40000.25\n", " key :x\n"), 1,
         "the replay stopped: line 5: the recording has 'key' where the game reads the clock"},
        {"a bad signal", replaced(recording, " key :n\n", " end signal 99\n"), 1, "the signal the game ended by"},
    };
    for (const Case& c : cases) {
        std::FILE* in = fmemopen(const_cast<char*>(c.text.data()), c.text.size(), "r");
        KeptScreens view;
        const ReplayOutcome outcome = replayRecording(in, view);
        std::fclose(in);
        EXPECT_EQ(outcome.status, c.status) << c.what << ": " << outcome.message;
        // An empty expectation is compared exactly, because find would locate an empty text in
        // whatever message came back.
        if (c.message.empty()) EXPECT_EQ(outcome.message, "") << c.what;
        else EXPECT_NE(outcome.message.find(c.message), std::string::npos) << c.what << ": " << outcome.message;
        if (c.status == 1) EXPECT_EQ(outcome.message.rfind("the replay stopped: ", 0), 0u) << c.what;
    }
}

}  // namespace
