// The terminal's file code against hostile targets, kills and a second game.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "core/SavedGameFormat.h"
#include "platforms/terminal/DiskFiles.h"
#include "records/SavedGame.h"
#include "support/DiskFilesTable.h"
#include "support/GameFixture.h"
#include "support/ResultChecks.h"

using namespace grulk;
namespace fs = std::filesystem;

namespace {

// Directory iteration comes in no set order, so the names are sorted to let a test compare the
// whole list with a fixed vector. Dot files are listed too, so a leftover temporary file would
// show whatever its name.
std::vector<std::string> namesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Routes the game's file access to a real DiskFiles object working in a temporary folder. The
// platform only holds a pointer to the disk member, which therefore has to live as long as the
// game uses it.
class TerminalFilesTest : public GameTest {
protected:
    DiskFiles disk;
    TempFolder temp{"files"};
    // Copied from temp, so temp must stay declared above it: members are initialised in the order
    // of their declaration.
    const std::string dir = temp.path;
    void SetUp() override { platform.realFiles = &disk; }
    // Gives the text of a playable game with 123 pieces of gold in room 4. That amount is the
    // marker by which HostileLoadsAreAnsweredAndBounded recognises a load that really took effect.
    std::string savedText() {
        startPlay();
        game.map.goldAmount[4] = 123;
        return savedGameText(game.state, game.map);
    }
};

// Each case builds its target just before the save and returns the name to save to. An empty error
// text means the save must succeed. Afterwards the name itself must still be of the expected kind,
// so a refused save may not have swapped a FIFO, link or directory for a file.
TEST_F(TerminalFilesTest, OnlyARegularFileOrANewNameIsReplaced) {
    struct Case {
        const char* what;
        std::function<std::string(const std::string&)> prepare;  // the name to save to
        const char* error;
        mode_t kindAfter;  // what the name must still be
    };
    // Holds the reading end opened by the second case until the loop is over, so that FIFO still
    // has a reader while the save is tried. It stays -1 if that case never opened one.
    int reader = -1;
    const Case cases[] = {
        {"a FIFO nobody reads",
         [](const std::string& d) {
             mkfifo((d + "/fifo").c_str(), 0666);
             return d + "/fifo";
         },
         "Path/File access error", S_IFIFO},
        {"a FIFO with a reader",
         [&](const std::string& d) {
             mkfifo((d + "/read-fifo").c_str(), 0666);
             // Without O_NONBLOCK, opening a FIFO for reading waits for a writer, and the test
             // would hang here.
             reader = open((d + "/read-fifo").c_str(), O_RDONLY | O_NONBLOCK);
             return d + "/read-fifo";
         },
         "Path/File access error", S_IFIFO},
        {"a link to a FIFO",
         [](const std::string& d) {
             mkfifo((d + "/far-fifo").c_str(), 0666);
             // A relative link target is resolved from the folder of the link, so this points at
             // the FIFO made on the line before.
             fs::create_symlink("far-fifo", d + "/link");
             return d + "/link";
         },
         "Path/File access error", S_IFLNK},
        {"a directory",
         [](const std::string& d) {
             fs::create_directory(d + "/sub");
             return d + "/sub";
         },
         "Path/File access error", S_IFDIR},
        {"a regular file",
         [](const std::string& d) {
             writeFile(d + "/old.grk", "old");
             return d + "/old.grk";
         },
         "", S_IFREG},
        {"a new name", [](const std::string& d) { return d + "/new.grk"; }, "", S_IFREG},
    };
    for (const Case& c : cases) {
        const std::string name = c.prepare(dir);
        EXPECT_TRUE(wentAs(replaceFileOnDisk(name, "saved"), c.error)) << c.what;
        struct stat info {};
        // lstat looks at the link itself. With stat the link case would report the FIFO behind it,
        // S_IFIFO, and not the expected S_IFLNK.
        ASSERT_EQ(lstat(name.c_str(), &info), 0) << c.what;
        EXPECT_EQ(info.st_mode & S_IFMT, c.kindAfter) << c.what;
        // Contents are read back only from regular files; opening a FIFO to read could wait for a
        // writer.
        if (c.kindAfter == S_IFREG) {
            EXPECT_EQ(fileContents(name), "saved") << c.what;
        }
    }
    if (reader >= 0) close(reader);
}

TEST_F(TerminalFilesTest, ADeviceIsNeverReplaced) {
    if (geteuid() != 0) GTEST_SKIP() << "making a device needs root";
    // The first device accepts whatever is written and the second fails each write for lack of
    // space. Both must give the same error, so the refusal can't hang on how a write turns out.
    for (const unsigned minor : {3u, 7u}) {  // copies of /dev/null and /dev/full
        const std::string name = dir + "/device" + std::to_string(minor);
        ASSERT_EQ(mknod(name.c_str(), S_IFCHR | 0666, makedev(1, minor)), 0);
        EXPECT_TRUE(wentAs(replaceFileOnDisk(name, "saved"), "Path/File access error")) << minor;
        struct stat info {};
        ASSERT_EQ(lstat(name.c_str(), &info), 0);
        // A new file moved over the name would be a regular one, and this check would fail.
        EXPECT_TRUE(S_ISCHR(info.st_mode)) << minor;
    }
}

TEST_F(TerminalFilesTest, TheReplacedFileKeepsItsOwnerGroupAndMode) {
    if (geteuid() != 0) GTEST_SKIP() << "giving a file away needs root";
    const std::string name = dir + "/theirs.grk";
    writeFile(name, "theirs");
    // The test runs as root, so a newly made file would belong to user 0. Finding 65534 after the
    // save shows that the owner and group were carried over.
    ASSERT_EQ(chown(name.c_str(), 65534, 65534), 0);
    chmod(name.c_str(), 0640);
    EXPECT_TRUE(wentAs(replaceFileOnDisk(name, "saved"), ""));
    struct stat info {};
    stat(name.c_str(), &info);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
    // The mask drops the file type and keeps the permission bits together with set-user, set-group
    // and sticky. 0640 also differs from 0644, which a file made with 0666 gets under the common
    // umask 022.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(fileContents(name), "saved");
}

// A save killed after writing, before the new file has a name: nothing is
// left but the old file, untouched.
TEST_F(TerminalFilesTest, AKillDuringTheSaveLeavesNothingBehind) {
    const std::string name = dir + "/game.grk";
    writeFile(name, "old");
    const pid_t child = fork();
    if (child == 0) {
        SaveHooks hooks;
        // _exit ends the child on the spot, without destructors or exit handlers, so no code of
        // the process can tidy up after the hook. Status 9 tells the parent that the hook was the
        // place where it ended.
        hooks.afterWrite = [] { _exit(9); };
        (void)replaceFileOnDisk(name, "new contents", hooks);
        // Reached only if the hook didn't end the child. Status 0 then fails the check for 9, and
        // _exit keeps the child from running on into the rest of the tests.
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 9) << "the hook was not reached";
    EXPECT_EQ(namesIn(dir), std::vector<std::string>{"game.grk"});
    EXPECT_EQ(fileContents(name), "old");
}

TEST_F(TerminalFilesTest, WithoutAnonymousFilesTheNamedTemporaryFileServes) {
    SaveHooks hooks;
    // Makes the save take its other route. The outcome has to match the usual one: new contents
    // under the old name and no second name in the folder.
    hooks.noAnonymousFiles = true;
    const std::string name = dir + "/game.grk";
    writeFile(name, "old");
    EXPECT_TRUE(wentAs(replaceFileOnDisk(name, "new", hooks), ""));
    EXPECT_EQ(fileContents(name), "new");
    EXPECT_EQ(namesIn(dir), std::vector<std::string>{"game.grk"});
}

TEST_F(TerminalFilesTest, TwoGamesSavingOneNameAtOnceBothSucceed) {
    const std::string name = dir + "/shared.grk";
    // Equal lengths but different letters: a file mixed from both saves would have the right size
    // and still match neither text.
    const std::string texts[2] = {std::string(5000, 'a'), std::string(5000, 'b')};
    pid_t children[2];
    for (int g = 0; g < 2; ++g) {
        // Both children are started before either is waited for, so that their saves can overlap.
        children[g] = fork();
        if (children[g] == 0) {
            int errors = 0;
            for (int i = 0; i < 40; ++i) errors += replaceFileOnDisk(name, texts[g]).ok() ? 0 : 1;
            // The number of failed saves, 0 to 40, fits the eight bits of an exit status that the
            // parent can read.
            _exit(errors);
        }
    }
    for (const pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "saves that failed";
    }
    const std::string last = fileContents(name);
    // Which child saves last is left open, so either text will do as long as it is whole.
    EXPECT_TRUE(last == texts[0] || last == texts[1]);
    EXPECT_EQ(namesIn(dir), std::vector<std::string>{"shared.grk"});
}

// On Linux ru_maxrss is in KiB and is a high-water mark that never falls. A difference of two
// readings shows only growth beyond the earlier peak.
long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Loads read at most 64 KiB; a file whose items end within them loads.
TEST_F(TerminalFilesTest, HostileLoadsAreAnsweredAndBounded) {
    const std::string valid = savedText();
    struct Case {
        const char* what;
        std::function<std::string(const std::string&)> prepare;
        const char* error;
    };
    const Case cases[] = {
        {"a 1 GB sparse file",
         [](const std::string& d) {
             const int fd = open((d + "/huge").c_str(), O_CREAT | O_WRONLY, 0644);
             // Sets the length to 1,073,741,824 bytes without writing data; the hole reads as
             // zeros. EXPECT is used since ASSERT works only in functions that return void.
             EXPECT_EQ(ftruncate(fd, 1L << 30), 0);
             close(fd);
             return d + "/huge";
         },
         "Not a valid saved game"},
        {"a saved game with a megabyte after its items",
         [&](const std::string& d) {
             writeFile(d + "/long.grk", valid + std::string(1 << 20, 'x'));
             return d + "/long.grk";
         },
         ""},
        {"a saved game after 64 KiB of blanks",
         [&](const std::string& d) {
             // 70000 blanks are more than the 65536 bytes a load reads, so the valid items begin
             // beyond the limit.
             writeFile(d + "/late.grk", std::string(70000, ' ') + valid);
             return d + "/late.grk";
         },
         "Not a valid saved game"},
        {"/proc/self/pagemap", [](const std::string&) { return std::string("/proc/self/pagemap"); },
         "Not a valid saved game"},
        {"/dev/zero", [](const std::string&) { return std::string("/dev/zero"); }, "Path/File access error"},
        {"a FIFO",
         [](const std::string& d) {
             mkfifo((d + "/fifo").c_str(), 0666);
             return d + "/fifo";
         },
         "Path/File access error"},
    };
    long growth = 0;  // the most the peak memory grew during one load
    for (const Case& c : cases) {
        startPlay();
        const std::string name = c.prepare(dir);
        // All keys are queued before the load, as the test gets no turn until loadGame returns. A
        // refused load gets one more key after the name.
        platform.type(name + "\r");
        const std::string error = c.error;
        if (!error.empty()) platform.type("k");
        const auto start = std::chrono::steady_clock::now();
        // Both the clock and the peak are read after prepare, so building the target counts
        // neither as time nor as growth.
        const long before = peakKilobytes();
        loadGame(game);
        growth = std::max(growth, peakKilobytes() - before);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(seconds, 0.5) << c.what;
        if (error.empty()) {
            EXPECT_EQ(game.map.goldAmount[4], 123) << c.what;
        } else {
            // Columns are inclusive: an error of 22 characters starting in column 12 ends in
            // column 11 + 22 = 33.
            EXPECT_EQ(shownText(platform.shown.back(), 14, 12, 11 + static_cast<int>(error.size())), error) << c.what;
        }
    }
    std::printf("largest memory growth of a hostile load: %ld KiB\n", growth);
    // 8192 KiB leaves room for ordinary allocations but not for holding the 1 GB file.
    EXPECT_LT(growth, 8 * 1024);
}

TEST_F(TerminalFilesTest, APrintoutToAFifoWithoutAReaderFailsAtOnce) {
    const std::string fifo = dir + "/printer";
    mkfifo(fifo.c_str(), 0666);
    // Opening a FIFO for writing normally waits for a reader, so the time is checked as well as
    // the error.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(wentAs(appendLineToFile(fifo, "Game results for X"), "Device fault"));
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 0.5);
    const std::string file = dir + "/printout.txt";
    EXPECT_TRUE(wentAs(appendLineToFile(file, "one"), ""));
    EXPECT_TRUE(wentAs(appendLineToFile(file, "two"), ""));
    // The first call creates the file and the second adds to it; each line ends in a newline.
    EXPECT_EQ(fileContents(file), "one\ntwo\n");
}

}  // namespace
