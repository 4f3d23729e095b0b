// The game in words: the summaries a whole session tells through the
// platform's events, turn by turn, and those of the pages and end screens.
#include <algorithm>
#include <string>
#include <vector>

#include "core/SavedGameFormat.h"
#include "session/Session.h"
#include "support/GameFixture.h"

using namespace grulk;

namespace {

// The labels of the play screen's fields, in the order the summary keeps.
const std::vector<std::string> fieldLabels = {
    "Level",     "Room",        "Experience", "Gold",        "Strength",     "Speed",           "Monster:",
    "Treasure:", "GrulkMagic:", "GrulkGass:", "GrulkSlide:", "Secret door:", "Adjacent rooms:",
};

std::string labelOf(const std::string& phrase) {
    for (const std::string& label : fieldLabels)
        if (phrase.rfind(label + " ", 0) == 0) return label;
    return "?" + phrase;
}

// The phrases of the field part of a summary: split after each "." that ends one.
std::vector<std::string> phrasesOf(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find(". ", start)) != std::string::npos; start = end + 2)
        out.push_back(text.substr(start, end + 1 - start));
    out.push_back(text.substr(start));
    return out;
}

// Draws that make a level with no passages and nothing in its rooms.
struct CountingDraws : RandomSource {
    int taken = 0;
    float randomUniform() override { return ++taken, 0.99f; }
};

class SummaryTest : public GameTest {
protected:
    // Level 1 as a saved game: room 1 leads to 2; room 2, with a monster
    // (Strength 30, Speed 20), 100 gold, GrulkGass and a secret door to
    // room 5, leads to 1 and 3; room 3 has a GrulkSlide.
    void SetUp() override {
        setStartValues(game.state);
        join(1, 2);
        join(2, 3);
        LevelMap& m = game.map;
        m.roomFeature[2][Monster] = 1;
        m.monsterStrength[2] = 30;
        m.monsterSpeed[2] = 20;
        m.roomFeature[2][Treasure] = 1;
        m.goldAmount[2] = 100;
        m.roomFeature[2][GrulkGass] = 1;
        m.roomFeature[2][SecretDoor] = 1;
        m.secretDoorTo[2] = 5;
        m.roomFeature[3][GrulkSlide] = 1;
        platform.idle();     // the title
        platform.type("n");  // no instructions
    }

    // Runs a session that loads the level above, then plays the keys.
    // In keys, '~' lets a pause run out.
    void play(const std::string& keys, int status = 0) {
        platform.files["level"] = savedGameText(game.state, game.map);
        GameState scratch;
        setStartValues(scratch);
        LevelMap unused;
        CountingDraws count;
        grulk::generateLevel(scratch, unused, count);
        platform.draws.insert(platform.draws.begin(), static_cast<std::size_t>(count.taken), 0.99f);
        for (const char key : keys) key == '~' ? platform.idle() : platform.type(std::string(1, key));
        StartOptions start;
        start.load = "level";
        try {
            const SessionEnd end = runSession(platform, start);
            EXPECT_EQ(end.exit.status, status);
        } catch (const ScriptEnded&) {}
        EXPECT_TRUE(platform.draws.empty()) << "draws left on the tape";
    }

    std::vector<std::string> summaries() const {
        std::vector<std::string> out;
        for (const Event& event : platform.events)
            if (event.kind == Event::Kind::summary) out.push_back(event.text);
        return out;
    }

    // The summary told right after the turn event number `turn` (0 = the first).
    std::string turnSummary(std::size_t turn) const {
        std::size_t seen = 0;
        for (std::size_t i = 0; i + 1 < platform.events.size(); ++i) {
            if (platform.events[i].kind != Event::Kind::turn) continue;
            if (seen++ != turn) continue;
            EXPECT_EQ(platform.events[i + 1].kind, Event::Kind::summary);
            return platform.events[i + 1].text;
        }
        ADD_FAILURE() << "no turn " << turn;
        return {};
    }
};

TEST_F(SummaryTest, TheFirstTurnSaysEveryFieldOfThePlayScreenInItsOrder) {
    play("");
    EXPECT_EQ(turnSummary(0),
              "Level 1. Room 1. Experience 0. Gold 0. Strength 100. Speed 100. Monster: not present. "
              "Treasure: none. GrulkMagic: no. GrulkGass: no. GrulkSlide: no. Secret door: none. "
              "Adjacent rooms: 2. Enter your Command.");
}

// Each turn: the messages of the command, the fields that changed in the
// screen's order, then every other field in that order, then the prompt.
TEST_F(SummaryTest, EachTurnSaysTheMessagesAndWhatChangedFirst) {
    struct Turn {
        const char* keys;
        std::vector<float> draws;
        std::string messages;
        std::vector<std::string> changed;
    };
    const std::vector<Turn> turns = {
        {"m2\r",
         {0.99f, 0.99f, 0.99f},  // no hazard, no earthquake
         "",
         {"Room 2.", "Experience 1 (was 0).", "Strength 99 (was 100).", "Speed 99 (was 100).",
          "Monster: present, Strength 30, Speed 20.", "Treasure: gold in room.", "GrulkGass: yes.",
          "Secret door: to room 5.", "Adjacent rooms: 1, 3."}},
        {"r~", {}, "Sorry, the monsters are guarding the Treasure. ", {}},
        {"f~~",
         {0.2f, 0.5f, 0.1f, 0.9f},  // blows of 19 and 15; the player strikes first
         "You Deal the First Blow!! Monster is still alive! Fight again or run. ",
         {"Experience 14 (was 1).", "Strength 94 (was 99).", "Monster: present, Strength 11 (was 30), Speed 20."}},
        {"f~~",
         {0.9f, 0.1f, 0.1f, 0.9f},  // a blow of 84 kills it
         "You Deal the First Blow!! You killed the monster! ",
         {"Experience 72 (was 14).", "Monster: not present."}},
        {"r~",
         {0.5f},
         "You found 50 pieces of Gold. ",
         {"Experience 84 (was 72).", "Gold 50 (was 0).", "Treasure: none."}},
        {"z~", {}, "Not Valid Input. Try Again! ", {}},
        {"m3\r",
         {0.99f, 0.99f, 0.99f},
         "",
         {"Room 3.", "Experience 85 (was 84).", "Strength 93 (was 94).", "Speed 98 (was 99).", "GrulkGass: no.",
          "GrulkSlide: yes.", "Secret door: none.", "Adjacent rooms: 2."}},
    };
    std::string keys;
    for (const Turn& turn : turns) {
        keys += turn.keys;
        platform.draws.insert(platform.draws.end(), turn.draws.begin(), turn.draws.end());
    }
    play(keys);

    for (std::size_t i = 0; i < turns.size(); ++i) {
        const Turn& turn = turns[i];
        const std::string text = turnSummary(i + 1);
        SCOPED_TRACE(text);
        ASSERT_EQ(text.rfind(turn.messages, 0), 0u) << "the messages first";
        const std::vector<std::string> phrases = phrasesOf(text.substr(turn.messages.size()));
        ASSERT_GE(phrases.size(), turn.changed.size() + 1);
        EXPECT_EQ(std::vector(phrases.begin(), phrases.begin() + static_cast<long>(turn.changed.size())), turn.changed);
        EXPECT_EQ(phrases.back(), "Enter your Command.");

        // Every field exactly once: the changed ones, then the rest, each group in the screen's order.
        std::vector<std::string> changedLabels, restLabels;
        for (std::size_t p = 0; p + 1 < phrases.size(); ++p)
            (p < turn.changed.size() ? changedLabels : restLabels).push_back(labelOf(phrases[p]));
        std::vector<std::string> expectedRest;
        for (const std::string& label : fieldLabels)
            if (std::find(changedLabels.begin(), changedLabels.end(), label) == changedLabels.end())
                expectedRest.push_back(label);
        EXPECT_EQ(restLabels, expectedRest);
        std::vector<std::string> inOrder = changedLabels;
        std::sort(inOrder.begin(), inOrder.end(), [](const std::string& a, const std::string& b) {
            return std::find(fieldLabels.begin(), fieldLabels.end(), a) <
                   std::find(fieldLabels.begin(), fieldLabels.end(), b);
        });
        EXPECT_EQ(changedLabels, inOrder);
        EXPECT_EQ(text.find('\n'), std::string::npos);
    }
}

// The summaries that are not a turn's: the pages, the prompts and the end screens, as each is shown.
std::vector<std::string> pageSummaries(const std::vector<Event>& events) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < events.size(); ++i)
        if (events[i].kind == Event::Kind::summary && (i == 0 || events[i - 1].kind != Event::Kind::turn))
            out.push_back(events[i].text);
    return out;
}

TEST_F(SummaryTest, ThePagesThePromptsAndTheFinalScoreAreSaidWhenShown) {
    game.state.gold = 120;
    game.state.experience = 30;
    game.map.visited[1] = 1;
    game.map.visited[2] = 1;
    platform.type("p ");   // the map, and a key to leave it
    platform.type("hm ");  // help: the page on M, and a key to leave it
    platform.type("b");    // not a listed selection: ten seconds of refusal
    platform.idle();
    platform.type("x");
    platform.type("vkept\r");      // saved
    platform.type("lnothing\r ");  // a load that fails, and a key after its error
    platform.type("qn");           // quit in room 1, no printout
    play("");

    std::vector<std::string> said = pageSummaries(platform.events);
    ASSERT_EQ(said.size(), 12u);
    EXPECT_EQ(said[0], "Grulk.");
    EXPECT_EQ(said[1], "Do you wish to see the Grulk's Instructions?");
    said.erase(said.begin(), said.begin() + 2);
    EXPECT_EQ(said[0],
              "Map of the rooms visited on this level. Room 1, where you are, leads to 2. Room 2 leads to 1, 3. "
              "Press any key to continue.");
    for (const std::size_t menu : {1, 3, 5}) {
        EXPECT_EQ(said[menu].rfind("Help. Select command for explanation: M: To move from room to room. S: ", 0), 0u);
        EXPECT_TRUE(said[menu].ends_with(" H: Detailed HELP with these commands. X: EXITS help.")) << said[menu];
    }
    EXPECT_EQ(said[2].rfind("Help page 2 of 10, on M: After pressing M you must enter a valid room number from the "
                            "Adjacent room display",
                            0),
              0u);
    EXPECT_TRUE(said[2].ends_with("you will not retrieve any gold. Press any key to continue.")) << said[2];
    EXPECT_EQ(said[4], "Try choosing a LISTED SELECTION, BOZO!");
    EXPECT_EQ(said[6], "Enter filename to save to:");
    EXPECT_EQ(said[7], "Enter filename to load:");
    EXPECT_EQ(said[8], "File not found. Press any key to continue.");
    EXPECT_EQ(said[9],
              "Congratulations!! You made it out alive. Your aggregate score and final statistics: Aggregate score "
              "150. Strength 100. Speed 100. Gold Pieces 120. Experience Points 30. You finished on level 1. Do you "
              "want a printout?");
    EXPECT_EQ(platform.files.count("kept"), 1u);
}

// Each question that waits for the player is said once, when it is asked.
TEST_F(SummaryTest, TheQuestionsOfAMoveAndOfThePrintoutAreSaidWhenAsked) {
    game.map.secretDoorTo[2] = 3;  // a secret door beside the passage: S or N
    game.map.roomFeature[2][Monster] = 0;
    platform.type("m2,\r");  // not a number: asked again
    platform.type("2\r");
    platform.tape({0.99f, 0.99f, 0.99f});  // the hazards of room 1, and no earthquake
    platform.type("m3\rs");                // the secret door, sneaked through
    platform.idle();
    platform.type("m2\rm1\r");  // back to room 1 by the passages
    platform.tape({0.99f, 0.99f, 0.99f, 0.99f, 0.99f, 0.99f});
    platform.type("qy Tester\r");  // quit, a printout, the printer fails
    platform.printerFails = true;
    platform.type(" ");
    play("", 1);

    std::vector<std::string> said = pageSummaries(platform.events);
    said.erase(said.begin(), said.begin() + 2);  // the title and its question
    const std::vector<std::string> expected = {
        "Enter room to move to.",          "Redo from start.",       "Enter room to move to.",
        "Secret or Normal? Press S or N.", "Enter room to move to.", "Enter room to move to.",
    };
    ASSERT_GE(said.size(), expected.size() + 3);
    EXPECT_EQ(std::vector(said.begin(), said.begin() + 6), expected);
    EXPECT_EQ(said[6].rfind("Congratulations!! You made it out alive.", 0), 0u) << said[6];
    EXPECT_EQ(said[7], "Press any key when printer is ready.");
    EXPECT_EQ(said[8], "Enter Name:");
    EXPECT_EQ(said.back(), "Device fault in module GRULK at address printReport. Hit any key to return to system.");
    EXPECT_EQ(said.size(), expected.size() + 4);
}

TEST_F(SummaryTest, DeathIsSaidBeforeTheEndingIsTold) {
    game.state.strength = 1;
    platform.type("m2\r");
    platform.tape({0.99f, 0.99f, 0.99f});
    play("");
    ASSERT_GE(platform.events.size(), 2u);
    const Event& said = platform.events[platform.events.size() - 2];
    EXPECT_EQ(said.kind, Event::Kind::summary);
    EXPECT_EQ(said.text, "You are dead. Better luck next time, SUCKER!!");
    EXPECT_EQ(platform.events.back().kind, Event::Kind::ending);
}

// Numbers are written as the status panel shows them, without its blanks.
TEST_F(SummaryTest, NumbersAreWrittenAsTheScreenShowsThem) {
    struct Case {
        float GameState::*field;
        float value;
        const char* label;
        Position at;
    };
    const Case cases[] = {
        {&GameState::gold, 1234567, "Gold", goldField},
        {&GameState::experience, 0.5f, "Experience", experienceField},
        {&GameState::strength, 2.25f, "Strength", strengthField},
        {&GameState::speed, 1e9f, "Speed", speedField},
    };
    for (const Case& c : cases) game.state.*c.field = c.value;
    play("");
    const std::string text = turnSummary(0);
    const Grid& screen = platform.shown.back();
    for (const Case& c : cases) {
        std::string shown = shownText(screen, c.at.row, c.at.column, c.at.column + 12);
        shown = shown.substr(0, shown.find(' ', 1));
        if (shown.front() == ' ') shown.erase(0, 1);
        EXPECT_NE(text.find(std::string(c.label) + " " + shown + "."), std::string::npos) << c.label << " " << shown;
    }
}

}  // namespace
