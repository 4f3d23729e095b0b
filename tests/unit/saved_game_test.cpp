/*
 * Checks how a game becomes text, reaches the disk and is read back, both through the commands a
 * player types and through the functions beneath them. SetUp connects the scripted platform to
 * real disk files, and the tests work in a temporary folder. Tests of the format alone pass text
 * between savedGameText and readSavedGameText; loadBytes saves what it loaded again, so that two
 * loads can be compared as text. Keys and random draws are queued before the code that uses them
 * runs, in the order it asks for them.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "commands/CommandTurn.h"
#include "core/LevelGenerator.h"
#include "core/SavedGameFormat.h"
#include "platforms/terminal/DiskFiles.h"
#include "records/SavedGame.h"
#include "session/ProgramFlow.h"
#include "support/DiskFilesTable.h"
#include "support/GameFixture.h"
#include "support/ResultChecks.h"

using namespace grulk;

namespace fs = std::filesystem;

namespace {

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    // Goes on after the inserted text. Otherwise replacing "," by ",   " would find its own comma
    // again and not end.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

class SavedGameTest : public GameTest {
protected:
    DiskFiles disk;
    TempFolder temp{"saves"};
    // Initialised from temp, so it has to stay declared after it: members are initialised in the
    // order of their declaration.
    const std::string dir = temp.path;

    void SetUp() override { platform.realFiles = &disk; }

    // A level 1 game played from the start: a move into room 2, then V.
    void playToASave(const std::string& name) {
        platform.clock = 40000.25;
        platform.idle();
        platform.type("n");
        // A draw of 0.1 grants a passage or feature and 0.9 denies it. The rows are room 2's
        // passage, room 2's six features, room 3's passages to 1 and 2, and room 3's features
        // followed by its gold.
        platform.tape({0.1f});
        platform.tape({0.9f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f});
        platform.tape({0.9f, 0.1f});
        platform.tape({0.1f, 0.1f, 0.9f, 0.9f, 0.9f, 0.9f, 0.5f});
        // Rooms 4 to 20 get nothing. Room r asks about r - 1 lower rooms and six features, so room
        // 4 uses 3 + 6 = 9 draws.
        for (int r = 4; r <= 20; ++r)
            for (int i = 0; i < r - 1 + 6; ++i) platform.draws.push_back(0.99f);
        platform.type("m2\r");
        platform.tape({0.5f, 0.5f, 0.5f});
        platform.type("v" + name + "\r");
        // No keys are left after the save, so the next turn's read throws. The file is written by
        // then.
        EXPECT_THROW(runGame(game), ScriptEnded);
    }

    std::string validText() {
        startPlay();
        platform.drawsAfterTape.emplace(7);
        game.state.level = 5;
        platform.type(" ");
        generateLevel();
        // The reader accepts rooms 1 to 20 only, and this text has to load.
        game.state.room = 3;
        return savedGameText(game.state, game.map);
    }

    // What a load of these bytes says; empty when it loaded.
    std::string loadBytes(const std::string& bytes) {
        GameState state;
        LevelMap map;
        const std::string error = readSavedGameText(bytes, state, map);
        // Set only on success: after a refused text, loaded still holds the game of an earlier
        // load.
        if (error.empty()) loaded = savedGameText(state, map);
        return error;
    }
    std::string loaded;
};

TEST_F(SavedGameTest, APlayedGameIsSavedByteForByte) {
    const std::string path = dir + "/game.grk";
    playToASave(path);
    const std::string bytes = fileContents(path);
    const std::string fixture = std::string(GRULK_FIXTURES) + "/played.grk";
    // With the variable set, the fixture is written and read straight back, so the comparison with
    // it holds by itself. The literal checks further down still test the bytes.
    if (std::getenv("GRULK_UPDATE_SNAPSHOTS")) writeFile(fixture, bytes);
    const std::string expected = fileContents(fixture);
    EXPECT_EQ(bytes, expected);
    // Twenty items, beginning with strength, speed, room, gold and experience. 40010.25 is the
    // deadline of the title's ten-second pause, begun at 40000.25, and .3 is genChance.
    const std::string firstLine = "99,99,2,0,1,\"N\",\"\",1,21,40010.25,23,2,21,0,\"V\",21,7,20,7,.3\r\n";
    EXPECT_EQ(bytes.substr(0, firstLine.size()), firstLine);
    std::size_t lines = 0;
    for (std::size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at + 2)) ++lines;
    // One line for the state and 27 for each of the 20 rooms: 1 + 20 * 27 = 541.
    EXPECT_EQ(lines, 541u);
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    // The same count of plain newlines shows that none stands without its CR.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 541);
    // Room 3's block: no monster, not visited, gold 126, Treasure and GrulkMagic.
    std::vector<std::string> rows;
    std::istringstream in(bytes);
    // getline removes the newline but leaves the CR, which substr drops.
    for (std::string r; std::getline(in, r);) rows.push_back(r.substr(0, r.size() - 1));
    // Room n's block starts at index 1 + 27 * (n - 1), here 55. Its first line holds five values,
    // the next 20 the passages and the last 6 the features, which puts the first feature at offset
    // 21.
    EXPECT_EQ(rows[1 + 27 * 2], "0,0,0,0,126");
    EXPECT_EQ(rows[1 + 27 * 2 + 2], "1");   // adjacent(3, 2)
    EXPECT_EQ(rows[1 + 27 * 2 + 21], "1");  // Treasure
    EXPECT_EQ(rows[1 + 27 * 2 + 22], "1");  // GrulkMagic
    EXPECT_EQ(rows[1], "0,0,1,0,0");        // room 1, visited
}

TEST_F(SavedGameTest, SaveLoadSaveGivesTheSameFile) {
    const std::string first = dir + "/first.grk";
    playToASave(first);
    Game other(console);
    // Differs from the 99 in the file, so a load that skipped the strength would show in the
    // comparison of the texts.
    other.state.strength = 5;
    platform.type(first + "\r");
    loadGame(other);
    EXPECT_EQ(other.state.room, 2);
    EXPECT_EQ(other.state.pauseDeadline, 40010.25f);
    EXPECT_EQ(other.state.commandKey, "V");
    EXPECT_EQ(other.map.goldAmount[3], 126);
    EXPECT_EQ(savedGameText(other.state, other.map), fileContents(first));
    const std::string second = dir + "/second.grk";
    EXPECT_TRUE(wentAs(replaceFileOnDisk(second, savedGameText(other.state, other.map)), ""));
    EXPECT_EQ(fileContents(second), fileContents(first));
}

TEST_F(SavedGameTest, PromptsAndTheTurnAroundThem) {
    startPlay();
    const std::string path = dir + "/turn.grk";
    platform.type("v" + path + "\r");
    commandTurn(game);
    const Grid& prompt = platform.shown[1];
    EXPECT_EQ(shownText(prompt, 12, 12, 42), "Enter filename to save to -->? ");
    EXPECT_EQ(text(1, 1, 3), "╔═╤");
    EXPECT_TRUE(fs::exists(path));

    // Cleared so that the indices below count from this turn's first screen.
    platform.shown.clear();
    platform.type("l" + path + "\r");
    commandTurn(game);
    EXPECT_EQ(shownText(platform.shown[1], 12, 12, 38), "Enter filename to load --> ");
    EXPECT_EQ(shownText(platform.shown[2], 12, 38, 38), "/");  // typed straight after the arrow
    // The frame's corner shows that the play screen is back after the prompt.
    EXPECT_EQ(text(1, 1, 3), "╔═╤");
}

// prepare creates the files a case needs inside dir before it returns the name. saving chooses
// between saveGame and loadGame, and error is the exact text expected in row 14.
struct Situation {
    const char* what;
    std::function<std::string(const std::string& dir)> prepare;  // the name to type
    bool saving;
    const char* error;
};

TEST_F(SavedGameTest, FailuresShowTheirTextAndChangeNothing) {
    const Situation situations[] = {
        {"empty name", [](const std::string&) { return std::string(); }, false, "Bad file name or number"},
        {"empty name on save", [](const std::string&) { return std::string(); }, true, "Bad file name or number"},
        {"missing file", [](const std::string& d) { return d + "/nothing.grk"; }, false, "File not found"},
        {"missing directory", [](const std::string& d) { return d + "/no/such.grk"; }, false, "Path not found"},
        {"missing directory on save", [](const std::string& d) { return d + "/no/such.grk"; }, true, "Path not found"},
        {"a file as a directory",
         [](const std::string& d) {
             writeFile(d + "/plain", "x");
             return d + "/plain/x.grk";
         },
         true, "Path not found"},
        {"a directory", [](const std::string& d) { return d; }, false, "Path/File access error"},
        {"a directory on save", [](const std::string& d) { return d; }, true, "Path/File access error"},
        {"truncated file",
         [](const std::string& d) {
             // Correct as far as it goes, so the early end is what gets reported and not a wrong
             // format.
             writeFile(d + "/short.grk", "100,100,1,0,0,\"\",\"\",1,");
             return d + "/short.grk";
         },
         false, "Input past end of file"},
        {"not a saved game",
         [](const std::string& d) {
             writeFile(d + "/text.txt", std::string(600, 'x') + "\r\n");
             return d + "/text.txt";
         },
         false, "Not a valid saved game"},
    };
    for (const Situation& s : situations) {
        startPlay();
        game.state.experience = 42;
        const std::string before = savedGameText(game.state, game.map);
        const std::string name = s.prepare(dir);
        platform.type(name + "\r");
        // Answers the prompt after the error. The queue must be empty afterwards, which shows that
        // the failure asked for this key.
        platform.type("k");
        if (s.saving) saveGame(game);
        else loadGame(game);
        const std::string error = s.error;
        const Grid& shown = platform.shown.back();
        // The last column follows from the length: "File not found" has 14 characters and fills
        // columns 12 to 25.
        EXPECT_EQ(shownText(shown, 14, 12, 11 + static_cast<int>(error.size())), error) << s.what;
        EXPECT_EQ(shownText(shown, 22, 29, 55), "<Press any key to Continue>") << s.what;
        EXPECT_EQ(savedGameText(game.state, game.map), before) << s.what;
        EXPECT_TRUE(platform.keys.empty()) << s.what;
    }
}

// Typed past the end of the row, a name loses its last characters; what is
// left may name another file, so nothing is read or written.
TEST_F(SavedGameTest, ANameCutShortAtTheEndOfTheRowIsRefused) {
    for (const bool saving : {true, false}) {
        startPlay();
        // The row ends at column 80, so a save has room for 80 - 43 + 1 = 38 characters and a load
        // for 80 - 38 + 1 = 43.
        const std::size_t fitting = saving ? 38 : 43;  // from column 43 after "? ", or 38
        // Pads the name to exactly the fitting length, the slash included. The folder's path has
        // to be at least two characters shorter than that, since the subtraction is unsigned.
        const std::string fits = dir + "/" + std::string(fitting - dir.size() - 1, 'n');
        writeFile(fits, "someone's file");
        platform.bells = 0;
        platform.type(fits + "more names\r");
        platform.type("k");
        if (saving) saveGame(game);
        else loadGame(game);
        // "more names" has ten characters, none of which fits, and each rings the bell once. What
        // remains is the name of the existing file.
        EXPECT_EQ(platform.bells, 10) << saving;
        EXPECT_EQ(shownText(platform.shown.back(), 14, 12, 24), "Bad file name") << saving;
        // The blanks tell this message from the longer "Bad file name or number".
        EXPECT_EQ(shownText(platform.shown.back(), 14, 25, 32), "        ") << saving;
        EXPECT_EQ(fileContents(fits), "someone's file") << saving;
        EXPECT_EQ(game.state.strength, 100) << saving;
    }
}

TEST_F(SavedGameTest, NamesWithBlanksAndNonAsciiCharacters) {
    startPlay();
    game.state.gold = 321;
    const std::string name = dir + "/my \xc3\xa9t\xc3\xa9.grk";
    // Typed one character a key, with blanks around it, which are dropped.
    for (const std::string& part : {" " + dir + "/my ", std::string("\xc3\xa9"), std::string("t"),
                                    std::string("\xc3\xa9"), std::string(".grk \r")}) {
        // An é is two bytes but a single key, so it is queued whole, while type splits its text
        // into separate keys.
        if (part.size() == 2 && part[0] == '\xc3') platform.keys.push_back(part);
        else platform.type(part);
    }
    saveGame(game);
    EXPECT_TRUE(fs::exists(name));
    Game other(console);
    platform.type(name + "\r");
    loadGame(other);
    EXPECT_EQ(other.state.gold, 321);
}

TEST_F(SavedGameTest, NamesTheSystemCannotTake) {
    // Longer than the prompt lets a player type, but a path may still be too long.
    EXPECT_TRUE(wentAs(replaceFileOnDisk(dir + "/" + std::string(300, 'n'), "x"), "Bad file name"));
    // Common file systems allow 255 bytes in one name, so 300 are refused for reading as for
    // writing.
    EXPECT_TRUE(wentAs(readFileFromDisk(dir + "/" + std::string(300, 'n'), savedGameLimit), "Bad file name"));
}

TEST_F(SavedGameTest, UnreadableAndReadOnlyFiles) {
    const std::string path = dir + "/locked.grk";
    writeFile(path, "old content");
    chmod(path.c_str(), 0444);
    // Holds for root as well, whom the system would let write to a read-only file, so it stands
    // outside the check for the user.
    EXPECT_TRUE(wentAs(replaceFileOnDisk(path, "new"), "Path/File access error"));
    EXPECT_EQ(fileContents(path), "old content");
    // Root can read a file whatever its mode, so the refusal can only be expected for other users.
    if (geteuid() != 0) {
        chmod(path.c_str(), 0);
        EXPECT_TRUE(wentAs(readFileFromDisk(path, savedGameLimit), "Path/File access error"));
    }
}

TEST_F(SavedGameTest, AFileLockedByAnotherProgramIsRefused) {
    const std::string path = dir + "/held.grk";
    writeFile(path, "old");
    const pid_t child = fork();
    if (child == 0) {
        // The child takes the exclusive lock in a process of its own and keeps it while it sleeps.
        // The sleep limits how long it lingers if the test never reaches the kill.
        const int fd = open(path.c_str(), O_RDWR);
        flock(fd, LOCK_EX);
        sleep(5);
        // Leaves without the exit handlers and buffered output that the child inherited from the
        // test program.
        _exit(0);
    }
    // Waits until the child has its lock, for at most 200 times 10 ms, about 2 seconds. The shared
    // request is refused as soon as the exclusive lock is held; if it is granted, close gives it
    // up again.
    for (int i = 0; i < 200; ++i) {
        const int fd = open(path.c_str(), O_RDONLY);
        const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0;
        close(fd);
        if (held) break;
        usleep(10000);
    }
    EXPECT_TRUE(wentAs(replaceFileOnDisk(path, "new"), "Permission denied"));
    EXPECT_TRUE(wentAs(readFileFromDisk(path, savedGameLimit), "Permission denied"));
    EXPECT_EQ(fileContents(path), "old");
    kill(child, SIGKILL);
    // Collects the killed child, which would otherwise remain as a zombie.
    waitpid(child, nullptr, 0);
}

TEST_F(SavedGameTest, AFailedSaveUnderAFileSizeLimitLeavesTheOldFile) {
    const std::string path = dir + "/big.grk";
    const std::string old = validText();
    writeFile(path, old);
    // Writing past the limit raises this signal, which ends the process by default. When it is
    // ignored the write fails with an error that can be reported.
    std::signal(SIGXFSZ, SIG_IGN);  // as the program does at start-up
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // Only the soft limit is lowered, because an ordinary user may raise that again but not the
    // hard one.
    small.rlim_cur = 1000;
    setrlimit(RLIMIT_FSIZE, &small);
    const Result<void> written = replaceFileOnDisk(path, old + old);
    // Restored before anything is checked, since the limit covers the whole process, including a
    // test log sent to a file.
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_TRUE(wentAs(written, "Disk full"));
    EXPECT_EQ(fileContents(path), old);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir)) ++entries;
    EXPECT_EQ(entries, 1u);  // no temporary file left behind
}

TEST_F(SavedGameTest, SavingReplacesTheFileALinkNamesAndKeepsItsMode) {
    const std::string target = dir + "/real.grk";
    const std::string link = dir + "/link.grk";
    // Longer than the new content, so writing over the old bytes without shortening the file would
    // leave some of them behind.
    writeFile(target, std::string(5000, 'o'));
    chmod(target.c_str(), 0640);
    // A relative target is resolved from the folder holding the link, so this names real.grk
    // beside it.
    fs::create_symlink("real.grk", link);
    EXPECT_TRUE(wentAs(replaceFileOnDisk(link, "short"), ""));
    // Renaming a new file onto the link's own name would have turned the link into a plain file.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fileContents(target), "short");
    struct stat info {};
    stat(target.c_str(), &info);
    // The mask removes the file type bits and leaves the permissions.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST_F(SavedGameTest, TheReaderTakesWhatTheFormatAllows) {
    const std::string valid = validText();
    ASSERT_EQ(loadBytes(valid), "");
    // What the unchanged text loads to; each variant below has to give the same.
    const std::string same = loaded;
    std::string firstLineSplit = valid;
    // A line end separates items just as a comma does, so the first line may break after the
    // strength.
    firstLineSplit.replace(firstLineSplit.find(','), 1, "\r\n");
    std::string nulInNumber = valid;
    nulInNumber.insert(1, 1, '\0');
    const std::pair<const char*, std::string> tolerated[] = {
        {"line 1 split", firstLineSplit},
        {"one line", replaceAll(valid, "\r\n", ",")},
        {"blanks after commas", replaceAll(valid, ",", ",   ")},
        {"Unix line ends", replaceAll(valid, "\r\n", "\n")},
        {"lone CR line ends", replaceAll(valid, "\r\n", "\r")},
        {"NUL inside a number", nulInNumber},
        {"extra lines", valid + "1,2,3\r\nmore\r\n"},
        {"end of file mark", valid + "\x1a" + "garbage"},
        {"no final line end", valid.substr(0, valid.size() - 2)},
    };
    for (const auto& [what, bytes] : tolerated) {
        EXPECT_EQ(loadBytes(bytes), "") << what;
        EXPECT_EQ(loaded, same) << what;
    }
}

TEST_F(SavedGameTest, ItemsFollowTheReadingRules) {
    std::string text = validText();
    // Replace line 1 by one with blanks inside items and quoted texts holding a comma and a line end.
    const std::size_t end = text.find("\r\n");
    // The blank in "7 8" makes two items of it, so the line still has its twenty. The blank before
    // the comma in "2 ,3" adds no empty item.
    text.replace(0, end, "7 8,1,2 ,3,\"a,b\r\nc\" ,  unquoted text  ,1,2,3,4,5,6,7,\"V\",1,2,3,4,.3");
    ASSERT_EQ(loadBytes(text), "");
    GameState state;
    LevelMap map;
    readSavedGameText(text, state, map);
    EXPECT_EQ(state.strength, 7);
    EXPECT_EQ(state.speed, 8);  // a blank ends a number item
    EXPECT_EQ(state.room, 1);
    EXPECT_EQ(state.gold, 2);
    EXPECT_EQ(state.experience, 3);
    EXPECT_EQ(state.answerKey, "a,b\r\nc");
    // A text without quotes runs to the comma and keeps its inner blank, but loses the blanks
    // around it.
    EXPECT_EQ(state.playerName, "unquoted text");
    EXPECT_EQ(state.genChance, 0.3f);
}

TEST_F(SavedGameTest, RefusedFiles) {
    const std::string valid = validText();
    // In a line that begins 100,100,3, the second comma is at index 7 and the room at index 8.
    const std::size_t roomAt = valid.find(',', valid.find(',') + 1) + 1;  // item 3: the room
    const std::size_t roomEnd = valid.find(',', roomAt);
    const auto withRoom = [&](const std::string& room) {
        std::string text = valid;
        text.replace(roomAt, roomEnd - roomAt, room);
        return text;
    };
    // The room is rounded before its range is checked: 20.6 becomes 21 and is refused, while 20.4
    // below becomes 20. A text cut off before its last item is reported as ended too early.
    const std::pair<std::string, const char*> cases[] = {
        {withRoom("0"), notASavedGame},
        {withRoom("21"), notASavedGame},
        {withRoom("20.6"), notASavedGame},
        {withRoom("-5"), notASavedGame},
        {withRoom("1E+99"), notASavedGame},
        {withRoom("inf"), notASavedGame},
        {withRoom("\"3\""), notASavedGame},
        {withRoom("0x3"), notASavedGame},
        {valid.substr(0, valid.size() / 2), inputPastEnd},
        {valid.substr(0, valid.rfind(',') + 1), inputPastEnd},
        {"", inputPastEnd},
    };
    for (const auto& [bytes, error] : cases) EXPECT_EQ(loadBytes(bytes), error) << bytes.substr(0, 30);
    EXPECT_EQ(loadBytes(withRoom("20.4")), "");  // rounds to room 20
}

TEST_F(SavedGameTest, TextsAreWrittenSoThatTheyReadBack) {
    // The reader refuses room 0, and the text has to load again below.
    game.state.room = 1;
    // A quote would end the quoted item early, so it is written as an apostrophe and comes back as
    // one.
    game.state.answerKey = "\"";
    game.state.commandKey = std::string("\0H", 2);
    // Written in two parts because \x1a followed directly by b would be read as one longer hex
    // escape. The reader takes this byte as the end of the file, so it is left out when saving.
    game.state.playerName =
        "a\x1a"
        "b";
    const std::string text = savedGameText(game.state, game.map);
    EXPECT_EQ(text.substr(0, text.find("\r\n")), "0,0,1,0,0,\"'\",\"ab\",0,0,0,0,0,0,0,\"H\",0,0,0,0,0");
    GameState state;
    LevelMap map;
    EXPECT_EQ(readSavedGameText(text, state, map), "");
    EXPECT_EQ(state.answerKey, "'");
    EXPECT_EQ(state.commandKey, "H");
}

}  // namespace

// Text items are code page 437 in the file, as the screen is: an answer key
// typed as ä is the byte 0x84, and 0x84 reads back as ä.
TEST_F(SavedGameTest, TextItemsAreCodePage437) {
    game.state.room = 1;
    game.state.answerKey = "\xc3\xa4";                     // ä
    game.state.playerName = "M\xc3\xbcller \xe2\x99\xa5";  // Müller ♥
    const std::string text = savedGameText(game.state, game.map);
    // The characters after \x84, \x81 and \x03 are not hex digits, so each escape ends after its
    // two digits.
    EXPECT_EQ(text.substr(0, text.find("\r\n")), "0,0,1,0,0,\"\x84\",\"M\x81ller \x03\",0,0,0,0,0,0,0,\"\",0,0,0,0,0");
    GameState state;
    LevelMap map;
    EXPECT_EQ(readSavedGameText(text, state, map), "");
    EXPECT_EQ(state.answerKey, "\xc3\xa4");
    EXPECT_EQ(state.playerName, "M\xc3\xbcller \x03");  // a control code in the file stays one
}
