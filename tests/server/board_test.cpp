// The board's database, the verification of sent games, the ranking and the
// API's JSON reader.
#include "board/Board.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "board/Secrets.h"
#include "programs/server/Json.h"
#include "programs/server/Verify.h"
#include "recording/Recording.h"
#include "session/KeptGames.h"
#include "session/Session.h"
#include "support/ScriptedPlatform.h"

#include <sqlite3.h>

using namespace grulk;

namespace {

// Reads the bytes unchanged, line ends included. A file that cannot be opened gives an empty
// string and no error here, so a missing recording shows up later, as a failed verification or a
// search that finds nothing.
std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The folder of the recordings and key scripts, given by a macro that must be defined as a string
// when this is built.
const std::string replays = GRULK_REPLAYS;

// A recording of the game played from these keys, as the terminal makes one.
std::string recorded(std::uint32_t seed, const std::string& keys) {
    // The session runs on a scripted platform, and the recorder stands between the two, writing to
    // memory what a file would otherwise receive.
    ScriptedPlatform platform;
    platform.keepShown = false;
    // The seed goes in twice: to the platform's draws here, and to the start options below, which
    // both the recorder and the session are given.
    platform.drawsAfterTape.emplace(seed);
    // One byte is one key, and a line end becomes Enter. Unlike in make_recording, '~' has no
    // special meaning here and is sent as a key, so a script that lets waits run out would play
    // differently.
    for (const char c : keys) platform.keys.emplace_back(1, c == '\n' ? '\r' : c);
    StartOptions start;
    start.seed = seed;
    char* bytes = nullptr;
    std::size_t size = 0;
    // A stream that grows in memory. The two variables can be relied on only after a flush or the
    // close, and the buffer is then ours to free.
    std::FILE* out = open_memstream(&bytes, &size);
    {
        // The inner block ends the recorder's life before the stream is closed, so nothing it does
        // on its way out can reach a closed stream.
        RecordingPlatform recorder(platform, out, start);
        // A script that runs out of keys is no error: recordEnd is then not reached, and the text
        // holds what was recorded up to there.
        try {
            recorder.recordEnd(runSession(recorder, start).exit);
        } catch (const ScriptEnded&) {}
    }
    // Closing sets the final address and size, so it must come before the copy, and the copy
    // before the free.
    std::fclose(out);
    std::string text(bytes, size);
    std::free(bytes);
    return text;
}

std::string deathKeys() { return fileText(replays + "/death.keys"); }

// A new folder for each test that declares one. Tests declare it before their boards: locals are
// destroyed in reverse order, so the databases are closed before the folder is removed with all it
// holds.
class TempFolder {
public:
    TempFolder() {
        // An array and not a pointer to a literal, because mkdtemp writes the name it chose over
        // the six X's.
        char name[] = "/tmp/grulk-board-XXXXXX";
        path_ = mkdtemp(name);
    }
    ~TempFolder() { std::filesystem::remove_all(path_); }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A verified game made by hand, so that the board is tested without a replay. The identity is what
// makes two games the same one. The recording is four bytes longer than the identity, which the
// budget test counts on, and the default seed 5 differs from monday's 99, which keeps such a game
// off the daily board.
VerifiedGame game(const std::string& identity, float score, std::uint32_t seed = 5) {
    VerifiedGame g;
    g.identity = identity;
    g.seed = seed;
    g.ending = "death";
    g.score = score;
    g.level = 1;
    g.version = "1.0";
    g.recording = "rec " + identity;
    return g;
}

// When a game arrives: the time in seconds, the day, and that day's seed. A game with seed 99 sent
// with this arrival belongs to the daily board, one with another seed to the board of its seed.
const Arrival monday{1700000000, "2023-11-14", 99};

}  // namespace

// The rows step through the fields in turn: level 5 with total 0 beats level 4 with total 9, then
// total 9 beats 8, then arrival 1 beats 2. The negative scores at the end check that -3 sorts
// above -40 in the text too, where comparing the digits alone would turn them round.
TEST(Ranking, OrdersByScoreLevelTotalThenArrivalAndTheKeySortsTheSame) {
    // Each game ranks before the next.
    const std::vector<RankKey> order = {
        {1000, 1, 0, 5}, {10, 5, 0, 1}, {10, 4, 9, 1}, {10, 4, 8, 1},
        {10, 4, 8, 2},   {0, 20, 0, 0}, {-3, 1, 0, 0}, {-40, 1, 0, 0},
    };
    for (std::size_t i = 0; i + 1 < order.size(); ++i) {
        EXPECT_TRUE(ranksAbove(order[i], order[i + 1])) << i;
        EXPECT_FALSE(ranksAbove(order[i + 1], order[i])) << i;
        EXPECT_GE(rankText(order[i]), rankText(order[i + 1])) << i;
        // The text may be equal where only the arrival differs, as for {10, 4, 8, 1} and {10, 4,
        // 8, 2}, so it must be strictly greater only where the arrivals are the same: four of the
        // seven pairs.
        if (order[i].order == order[i + 1].order) EXPECT_GT(rankText(order[i]), rankText(order[i + 1])) << i;
    }
}

TEST(Json, ReadsOneFlatObjectAndRefusesAnythingElse) {
    const auto read = readJsonObject(R"( {"name":"A\"b\u00e9","n":12,"r":"x\ny"} )");
    ASSERT_TRUE(read);
    // The escaped character comes out as UTF-8, here the two bytes C3 A9.
    EXPECT_EQ((*read).at("name"), "A\"b\xc3\xa9");
    EXPECT_EQ((*read).at("n"), "12");
    EXPECT_EQ((*read).at("r"), "x\ny");
    // Besides broken syntax, this refuses a key given twice, text after the object, half a
    // surrogate pair, a raw control byte in a string, and values that are neither string nor
    // number.
    for (const char* bad : {"", "[]", "{", "{\"a\":}", "{\"a\":1,}", "{\"a\":1} x", "{\"a\":1,\"a\":2}",
                            "{\"a\":\"\\ud800\"}", "{\"a\":\"\x01\"}", "{\"a\":true}", "{\"a\":{}}", "{a:1}"})
        EXPECT_FALSE(readJsonObject(bad)) << bad;
}

// The number stays text, so 007 and -0 come back as written. The limit counts characters: 20
// digits pass, and so do a sign and 19 digits, but a sign and 20 digits do not. A number that
// passes can still exceed a signed 64-bit integer, as 12345678901234567890 does.
TEST(Json, ANumberIsWholeAndAtMost20CharactersWithTheSign) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"n":007})", "007"},
        {R"({"n":-0})", "-0"},
        {R"({"n":12345678901234567890})", "12345678901234567890"},
        {R"({"n":-1234567890123456789})", "-1234567890123456789"},
        {R"({"n":123456789012345678901})", nullptr},
        {R"({"n":-12345678901234567890})", nullptr},
        {R"({"n":1.5})", nullptr},
        {R"({"n":1e3})", nullptr},
        {R"({"n":null})", nullptr},
        {R"({"n":["1"]})", nullptr},
    };
    for (const auto& [text, number] : cases) {
        const auto read = readJsonObject(text);
        // A null expectation marks a text that must be refused.
        if (number == nullptr) {
            EXPECT_FALSE(read) << text;
            continue;
        }
        ASSERT_TRUE(read) << text << ": " << read.error();
        EXPECT_EQ(read->at("n"), number) << text;
    }
}

TEST(Secrets, AreFreshHashedAndTheDaySeedIsKeyed) {
    EXPECT_EQ(newSecret().size(), 32U);
    EXPECT_NE(newSecret(), newSecret());
    EXPECT_EQ(secretHash("a").size(), 32U);
    EXPECT_TRUE(sameBytes(secretHash("a"), secretHash("a")));
    EXPECT_FALSE(sameBytes(secretHash("a"), secretHash("b")));
    // The day's seed depends on the key and the date and on nothing else, so a board that keeps
    // its key gives the same seed for a day after a restart.
    EXPECT_EQ(daySeed("k", "2024-01-01"), daySeed("k", "2024-01-01"));
    EXPECT_NE(daySeed("k", "2024-01-01"), daySeed("k", "2024-01-02"));
    EXPECT_NE(daySeed("k", "2024-01-01"), daySeed("l", "2024-01-01"));
}

TEST(Verify, KeepsTheReplaysOwnResultNeverTheClaim) {
    const auto verified = verifyRecording(fileText(replays + "/death.rec"));
    ASSERT_TRUE(verified) << verified.error();
    EXPECT_EQ(verified->ending, "death");
    EXPECT_EQ(verified->seed, 7U);
    EXPECT_EQ(verified->version, "1.0");
    EXPECT_EQ(verified->identity.size(), 64U);
    // Kept only up to the ending screen: the answer to its question is not.
    EXPECT_LT(verified->recording.size(), fileText(replays + "/death.rec").size());
    // The child's result has to come back to this process whole, so it is compared with the result
    // of the replay made here, field by field.
    const auto inChild = verifyInChild(fileText(replays + "/death.rec"));
    ASSERT_TRUE(inChild) << inChild.error();
    EXPECT_EQ(inChild->identity, verified->identity);
    EXPECT_EQ(inChild->score, verified->score);
    EXPECT_EQ(inChild->level, verified->level);
    EXPECT_EQ(inChild->strength, verified->strength);
    EXPECT_EQ(inChild->recording, verified->recording);
}

TEST(Verify, TheSameKeysAndWaitsAreOneGameWhateverTheTimes) {
    const std::string a = recorded(11, deathKeys());
    std::string b;
    // Every event a second later, the clock read another time of day.
    std::istringstream lines(a);
    std::string line;
    for (int n = 0; std::getline(lines, line); ++n) {
        // The first four lines are the heading and stay as they are; they do not begin with a
        // time, which stod needs. In the later lines only the part before the first blank changes:
        // "1.0 key :x" becomes "2.000000 key :x".
        if (n >= 4) {
            const std::size_t blank = line.find(' ');
            line = std::to_string(std::stod(line.substr(0, blank)) + 1) + line.substr(blank);
        }
        b += line + "\n";
    }
    const auto first = verifyRecording(a), second = verifyRecording(b),
               other = verifyRecording(recorded(12, deathKeys()));
    // The message is the error of the first of the three that failed, since asking a successful
    // result for its error would tell nothing.
    ASSERT_TRUE(first && second && other) << (first ? second ? other.error() : second.error() : first.error());
    EXPECT_EQ(first->identity, second->identity);
    EXPECT_NE(first->identity, other->identity);
}

TEST(Verify, RefusesWhatItCannotTrustWithTheReason) {
    const std::string death = fileText(replays + "/death.rec");
    std::string otherKey = death;
    // The replacement has the same length, so only the key differs. If the recording had no such
    // key, find would give npos and replace would throw.
    otherKey.replace(otherKey.find("key :m"), 6, "key :q");
    // Keeps everything up to the end of the line with "clock", then adds one key more than
    // allowed. At 11 bytes a line, 20001 keys take 220011 bytes, below the 262144 of the size
    // limit, so it is the key limit that refuses this one.
    std::string manyKeys = death.substr(0, death.find("\n", death.find("clock")) + 1);
    for (int i = 0; i < maxKeyReads + 1; ++i) manyKeys += "1.0 key :x\n";
    struct Case {
        const char* what;
        std::string recording;
        const char* reason;
    };
    // The reasons spell out the version and both limits, so a change to one of those constants
    // needs a change here too.
    const std::vector<Case> cases = {
        {"not a recording", "hello\n", "not a grulk recording"},
        {"another version", std::string(death).replace(death.find("grulk 1.0"), 9, "grulk 0.9"),
         "recorded by grulk 0.9; this board takes games of grulk 1.0"},
        {"a saved game at the start", fileText(replays + "/earthquake.rec"), "starts from a saved game"},
        {"a file read during play", fileText(replays + "/save_load_printout.rec"), "reads a file during play"},
        {"a key edited", otherKey, "the replay stopped"},
        {"cut before its ending", death.substr(0, death.size() / 2), "reaches no ending"},
        {"too many keys", manyKeys, "more than 20000 keys"},
        {"too large", death + std::string(maxRecordingBytes, 'x'), "larger than 256 KiB"},
    };
    // Run in the child, so this also checks that the reason for a refusal reaches the parent.
    for (const Case& c : cases) {
        const auto verified = verifyInChild(c.recording);
        ASSERT_FALSE(verified) << c.what;
        EXPECT_NE(verified.error().find(c.reason), std::string::npos) << c.what << ": " << verified.error();
    }
}

TEST(Verify, AReplayOverItsCpuEndsOnlyItself) {
    // Thousands of keys that are no command, then a game to its death.
    const std::string slow = recorded(7, " " + std::string(8000, 'x') + deathKeys().substr(1));
    // Without the child's limit the recording verifies, which shows that the refusal below comes
    // from the time and not from the game.
    const auto whole = verifyRecording(slow);
    ASSERT_TRUE(whole) << whole.error();
    const auto overrun = verifyInChild(slow, std::chrono::milliseconds(1));
    ASSERT_FALSE(overrun);
    EXPECT_NE(overrun.error().find("CPU"), std::string::npos) << overrun.error();
    // And this process goes on: the same game verifies in a child with time for it (a sanitizer
    // build takes several times the second the board allows).
    const auto again = verifyInChild(slow, std::chrono::seconds(30));
    EXPECT_TRUE(again) << again.error();
}

TEST(Board, KeepsAGameOnceUnderOneNameWithItsSecret) {
    TempFolder folder;
    auto board = Board::open(folder.file("b.sqlite"));
    ASSERT_TRUE(board) << board.error();
    // A name not yet on the board needs no secret. The answer carries a new one, which later sends
    // under that name must show.
    const auto first = board->add(game("a", 10), {"Alice", std::nullopt}, monday);
    ASSERT_TRUE(first);
    ASSERT_EQ(first->refusal, SenderRefusal::none);
    ASSERT_TRUE(first->stored.secret);
    const std::string secret = *first->stored.secret;
    EXPECT_EQ(first->stored.place, 1);
    EXPECT_EQ(first->stored.board, "seed 5");

    // The same game under another name is the game already kept.
    const auto again = board->add(game("a", 10), {"Bob", std::nullopt}, monday);
    // The identity is looked at, not the sender: Bob gets the id of Alice's game and no secret.
    EXPECT_TRUE(again->stored.alreadyKept);
    EXPECT_EQ(again->stored.id, first->stored.id);
    EXPECT_FALSE(again->stored.secret);

    struct Case {
        Sender sender;
        SenderRefusal refusal;
    };
    ASSERT_TRUE(board->refuseName("Rude"));
    // Names are compared without regard to case, so "alice" and "ALICE" are Alice's name without
    // her secret, and "rUDE" is the refused "Rude".
    for (const Case& c : std::vector<Case>{{{"alice", std::nullopt}, SenderRefusal::wrongSecret},
                                           {{"ALICE", std::string(32, '0')}, SenderRefusal::wrongSecret},
                                           {{"rUDE", std::nullopt}, SenderRefusal::refusedName},
                                           {{" Alice", std::nullopt}, SenderRefusal::badName},
                                           {{std::string(21, 'a'), std::nullopt}, SenderRefusal::badName},
                                           {{"", std::nullopt}, SenderRefusal::badName},
                                           {{"tab\there", std::nullopt}, SenderRefusal::badName}}) {
        // Each send has an identity of its own, so none can be answered as a game already kept
        // before its sender is checked.
        const auto refused = board->add(game("b" + c.sender.name, 5), c.sender, monday);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->refusal, c.refusal) << c.sender.name;
    }
    const auto second = board->add(game("c", 20), {"aLiCe", secret}, monday);
    ASSERT_EQ(second->refusal, SenderRefusal::none);
    EXPECT_EQ(second->stored.place, 1);
    const auto rows = board->list({BoardQuery::Kind::seed, "", 5});
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 2U);  // nothing of the refused sends
    EXPECT_EQ((*rows)[0].score, 20);
    EXPECT_EQ((*rows)[1].name, "Alice");
}

TEST(Board, TheOperatorsListOfRefusedNamesIsShownAndTakenFrom) {
    TempFolder folder;
    auto board = Board::open(folder.file("b.sqlite"));
    ASSERT_TRUE(board) << board.error();
    // Refusing a name a second time, in another case, succeeds and adds nothing: the list below
    // holds two names in lower case.
    for (const char* name : {"Rude", "RUDE", "Worse"}) ASSERT_TRUE(board->refuseName(name));
    EXPECT_EQ(*board->refusedNames(), (std::vector<std::string>{"rude", "worse"}));
    EXPECT_EQ(board->add(game("a", 1), {"worse", std::nullopt}, monday)->refusal, SenderRefusal::refusedName);
    // The answer says whether the name was on the list: true when it was taken off, false when it
    // was no longer there.
    EXPECT_TRUE(*board->allowName("WORSE"));
    EXPECT_FALSE(*board->allowName("Worse"));
    EXPECT_EQ(*board->refusedNames(), std::vector<std::string>{"rude"});
    // The refused send of this same game left nothing behind, so it now comes in as new.
    EXPECT_EQ(board->add(game("a", 1), {"Worse", std::nullopt}, monday)->refusal, SenderRefusal::none);
}

TEST(Board, TheDayCountsEachNamesFirstGameAndTheAllTimeBoardOnlyDays) {
    TempFolder folder;
    auto board = Board::open(folder.file("b.sqlite"));
    ASSERT_TRUE(board);
    const auto a = board->add(game("a1", 10, 99), {"A", std::nullopt}, monday);
    const std::string secret = *a->stored.secret;
    // A's second game of the day scores 50, the highest of all, yet it is only a further try: B
    // takes first place with 20, and A is ranked by the 10 of the first game.
    const auto further = board->add(game("a2", 50, 99), {"A", secret}, monday);
    const auto b = board->add(game("b1", 20, 99), {"B", std::nullopt}, monday);
    (void)board->add(game("c1", 30, 5), {"C", std::nullopt}, monday);
    EXPECT_EQ(a->stored.board, "daily 2023-11-14");
    EXPECT_FALSE(a->stored.furtherTry);
    EXPECT_TRUE(further->stored.furtherTry);
    EXPECT_EQ(b->stored.place, 1);

    const auto day = board->list({BoardQuery::Kind::day, "2023-11-14"});
    ASSERT_TRUE(day);
    ASSERT_EQ(day->size(), 3U);
    EXPECT_EQ((*day)[0].name, "B");
    EXPECT_EQ((*day)[1].name, "A");
    EXPECT_EQ((*day)[1].score, 10);
    // Further tries are listed below all the first ones, so the 50 comes after the 10.
    EXPECT_TRUE((*day)[2].furtherTry);
    const auto allTime = board->list({BoardQuery::Kind::allTime});
    ASSERT_EQ(allTime->size(), 2U);  // first tries of the days only, not seed 5's game
    // The same seed sent after its day is listed under the seed.
    const auto late = board->add(game("a3", 70, 99), {"A", secret}, {1700200000, "2023-11-16", 1234});
    EXPECT_EQ(late->stored.board, "seed 99");
}

TEST(Board, ListsInPagesOfAtMostAHundred) {
    TempFolder folder;
    auto board = Board::open(folder.file("b.sqlite"));
    ASSERT_TRUE(board);
    const auto first = board->add(game("g0", 0), {"N", std::nullopt}, monday);
    for (int i = 1; i < 130; ++i)
        ASSERT_EQ(board->add(game("g" + std::to_string(i), static_cast<float>(i)), {"N", first->stored.secret}, monday)
                      ->refusal,
                  SenderRefusal::none);
    // A limit of 1000 is cut to 100 and is not an error.
    EXPECT_EQ(board->list({BoardQuery::Kind::seed, "", 5, 0, 1000})->size(), 100U);
    const auto second = board->list({BoardQuery::Kind::seed, "", 5, 100, 100});
    ASSERT_EQ(second->size(), 30U);
    // Places count from the top of the whole board, not of the page. The scores run from 129 down
    // to 0, so place 101 has 129 - 100 = 29.
    EXPECT_EQ((*second)[0].place, 101);
    EXPECT_EQ((*second)[0].score, 29);
}

TEST(Board, RemovesWithTheSecretOrByTheOperator) {
    TempFolder folder;
    auto board = Board::open(folder.file("b.sqlite"));
    const auto a = board->add(game("a", 1), {"A", std::nullopt}, monday);
    const auto b = board->add(game("b", 2), {"A", a->stored.secret}, monday);
    const auto c = board->add(game("c", 3), {"C", std::nullopt}, monday);
    EXPECT_FALSE(*board->removeGame(a->stored.id, Sender{"A", std::string("wrong")}));
    // A valid name and secret remove only that name's own games, and this one is C's.
    EXPECT_FALSE(*board->removeGame(c->stored.id, Sender{"A", a->stored.secret}));
    EXPECT_TRUE(*board->removeGame(a->stored.id, Sender{"a", a->stored.secret}));
    EXPECT_FALSE(*board->removeName("A", std::string("wrong")));
    EXPECT_TRUE(*board->removeName("A", a->stored.secret));
    // The star opens the Result; what is tested is whether a recording is there. Removing the name
    // took its remaining game with it.
    EXPECT_FALSE(*board->recording(b->stored.id));
    EXPECT_TRUE(*board->removeGame(c->stored.id));  // the operator
    EXPECT_TRUE(board->list({BoardQuery::Kind::seed, "", 5})->empty());
    // The name is free again.
    EXPECT_EQ(board->add(game("d", 1), {"A", std::nullopt}, monday)->refusal, SenderRefusal::none);
}

TEST(Board, ARecordingBudgetKeepsScoresOnly) {
    TempFolder folder;
    auto board = Board::open(folder.file("b.sqlite"));
    board->setRecordingBudget(10);
    const auto a = board->add(game("a", 1), {"A", std::nullopt}, monday);      // "rec a": 5 bytes
    const auto b = board->add(game("b", 2), {"A", a->stored.secret}, monday);  // 10 bytes in all
    const auto c = board->add(game("c", 3), {"A", a->stored.secret}, monday);
    EXPECT_TRUE(*board->recording(a->stored.id));
    EXPECT_TRUE(*board->recording(b->stored.id));
    // A third recording would make 15 bytes, over the budget of 10, so the game is kept without it
    // and still counts in the list below.
    EXPECT_FALSE(*board->recording(c->stored.id));
    EXPECT_EQ(board->list({BoardQuery::Kind::seed, "", 5})->size(), 3U);
    ASSERT_TRUE(*board->removeGame(a->stored.id));
    // Removing a gave back its 5 bytes, so this recording fits again. The name and its secret
    // outlive the removed game.
    const auto d = board->add(game("d", 3), {"A", a->stored.secret}, monday);
    EXPECT_TRUE(*board->recording(d->stored.id));
}

TEST(Board, UpgradesAnOlderSchemaAndRefusesANewerOne) {
    TempFolder folder;
    // Version 0: a database file that holds nothing yet.
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(folder.file("old.sqlite").c_str(), &db), SQLITE_OK);
        sqlite3_close(db);
    }
    auto old = Board::open(folder.file("old.sqlite"));
    ASSERT_TRUE(old) << old.error();
    const std::string key = old->dailyKey();
    // The new board is opened before the assignment closes the old one, so for a moment both have
    // the file open.
    old = Board::open(folder.file("old.sqlite"));
    EXPECT_EQ(old->dailyKey(), key);  // kept across starts

    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(folder.file("new.sqlite").c_str(), &db), SQLITE_OK);
        // One above the version this server knows. When boardSchemaVersion is raised, this number
        // and the message below have to move with it.
        sqlite3_exec(db, "PRAGMA user_version = 2", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    const auto newer = Board::open(folder.file("new.sqlite"));
    ASSERT_FALSE(newer);
    EXPECT_NE(newer.error().find("schema version 2, newer than this server's 1"), std::string::npos);
    // One step for each version: raising the version without adding its step fails here.
    EXPECT_EQ(boardSchemaSteps().size(), static_cast<std::size_t>(boardSchemaVersion));
}

TEST(Board, ABackupOfARunningBoardRestores) {
    TempFolder folder;
    auto board = Board::open(folder.file("b.sqlite"));
    const auto a = board->add(game("a", 7), {"A", std::nullopt}, monday);
    ASSERT_TRUE(board->backup(folder.file("copy.sqlite")));
    (void)board->add(game("b", 8), {"A", a->stored.secret}, monday);
    // The copy therefore stays as it was before game b, and the restored board has one row.
    EXPECT_FALSE(board->backup(folder.file("copy.sqlite")));  // never over a file
    // Restore: the copy is the board's database.
    std::filesystem::create_directory(folder.file("restored"));
    std::filesystem::copy_file(folder.file("copy.sqlite"), folder.file("restored/b.sqlite"));
    auto restored = Board::open(folder.file("restored/b.sqlite"));
    ASSERT_TRUE(restored) << restored.error();
    const auto rows = restored->list({BoardQuery::Kind::seed, "", 5});
    ASSERT_EQ(rows->size(), 1U);
    EXPECT_EQ((*rows)[0].score, 7);
    EXPECT_EQ(restored->dailyKey(), board->dailyKey());
    // Names and secrets are in the copy too: A goes on with the secret given before the backup.
    EXPECT_EQ(restored->add(game("c", 1), {"A", a->stored.secret}, monday)->refusal, SenderRefusal::none);
}
