// The file door against a hostile user: for each rule of the files the game
// writes and reads, a table of the cases that would break it, each set up in
// a few lines in a folder of its own.
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <variant>

#include "core/SavedGameFormat.h"
#include "platforms/terminal/DiskFiles.h"
#include "programs/terminal/HangupSaves.h"
#include "programs/terminal/KeptFolders.h"
#include "programs/terminal/KeptStore.h"
#include "session/Replay.h"
#include "support/GameFixture.h"
#include "support/ResultChecks.h"

using namespace grulk;
namespace fs = std::filesystem;

namespace {

// A score file imported into a store of its own beside it: the store, or null.
std::unique_ptr<SqliteStore> importedStore(const std::string& scores) {
    const std::string folder = scores + ".store";
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::vector<std::string> notes;
    auto store = openKeptGames({folder + "/kept-games.db", scores, folder, "tester"}, notes);
    return store ? std::move(*store) : nullptr;
}

// The table --scores shows of an imported score file.
std::string importedTable(const std::string& scores, bool all) {
    auto store = importedStore(scores);
    if (!store) return "no store";
    char* bytes = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&bytes, &size);
    const bool written = writeScores(*store, scores, all, out).ok();
    std::fclose(out);
    std::string text(bytes, size);
    std::free(bytes);
    return written ? text : "not written";
}

std::int64_t importedGames(const std::string& scores) {
    auto store = importedStore(scores);
    return store ? *store->games() : -1;
}

constexpr uid_t nobody = 65534;

bool isRoot() { return geteuid() == 0; }

// What a writer of the door made of a path.
using Writer = std::function<Result<void>(const std::string& path)>;

// A recording's file as the program takes it: its rules first (a refusal,
// a usage error), then the opening (a failure of the system).
struct RecordingProblem {
    std::string text;
    bool refused = false;
};
std::variant<StreamFile, RecordingProblem> openRecording(const std::string& path,
                                                         const std::optional<std::string>& load) {
    if (const auto allowed = mayRecordInto(path, load); !allowed) return RecordingProblem{allowed.error(), true};
    auto opened = StreamFile::openRecording(path, load);
    if (!opened) return RecordingProblem{opened.error()};
    return std::move(*opened);
}

// A recording written through the door: opened, begun, a header, finished.
Result<void> recordInto(const std::string& path, const std::optional<std::string>& load = std::nullopt) {
    auto opened = openRecording(path, load);
    if (const auto* problem = std::get_if<RecordingProblem>(&opened)) return failure(problem->text);
    StreamFile& file = std::get<StreamFile>(opened);
    file.begin();
    std::fputs("grulk-recording 1\n", file.stream());
    return file.finish();
}

Result<void> speakInto(const std::string& path, const std::vector<std::string>& gameFiles = {}) {
    if (const auto allowed = maySpeakInto(path, gameFiles); !allowed) return allowed;
    auto fd = openSpeechFile(path);
    if (!fd) return failure(fd.error().empty() ? "refused" : fd.error());
    if (!writeWithin(fd->get(), "said\n")) return failure("not written");
    return {};
}

// Every writer of the door, by the kind of file it writes.
const std::vector<std::pair<const char*, Writer>>& everyWriter() {
    static const std::vector<std::pair<const char*, Writer>> writers = {
        {"a save", [](const std::string& p) { return replaceFileOnDisk(p, "saved\n"); }},
        {"the printout", [](const std::string& p) { return appendLineToFile(p, "Game results"); }},
        {"a recording", [](const std::string& p) { return recordInto(p); }},
        {"the speech file", [](const std::string& p) { return speakInto(p); }},
    };
    return writers;
}

// The exit status of fn run in a child process (for limits and identities
// that must not touch the test's own process); 255 for a crash.
int inChild(const std::function<int()>& fn) {
    const pid_t child = fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);  // as the program does at start-up
        _exit(fn());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

// fn run as user nobody (root only).
int asNobody(const std::function<int()>& fn) {
    return inChild([&] {
        if (setgid(nobody) != 0 || setuid(nobody) != 0) return 254;
        return fn();
    });
}

// A process id that no process has: a child that has ended.
pid_t deadPid() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

void ageBy(const std::string& path, int seconds) {
    const timespec old{std::time(nullptr) - seconds, 0};
    const timespec times[2] = {old, old};
    utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

mode_t kindOf(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 ? info.st_mode & S_IFMT : 0;
}

ino_t inodeOf(const std::string& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    return info.st_ino;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

class FileDoorTest : public ::testing::Test {
protected:
    TempFolder temp{"door"};
    const std::string dir = temp.path;
    void SetUp() override {
        chmod(dir.c_str(), 0755);  // so that user nobody may pass through
        temp.holdUserFolders();
    }
    std::string folder(const std::string& name, mode_t mode) {
        const std::string path = dir + "/" + name;
        fs::create_directory(path);
        chmod(path.c_str(), mode);  // whatever the umask
        return path;
    }
    std::string file(const std::string& name, const std::string& bytes) {
        writeFile(dir + "/" + name, bytes);
        return dir + "/" + name;
    }
    static std::string validSave() { return fileContents(GRULK_FIXTURES "/played.grk"); }
};

// Rule: a recording takes a new name, replaces only a recording, or goes into
// a FIFO or a device; never the loaded game, never another file; and the file
// is as it was until the game starts.
TEST_F(FileDoorTest, ARecordingReplacesOnlyWhatItMay) {
    const std::string load = dir + "/game.grk";
    writeFile(load, validSave());
    struct Case {
        const char* what;
        std::function<std::string()> prepare;  // the path to record into
        bool opens;
        bool refused;  // a refusal by the rules (status 2), else the system's failure (status 1)
    };
    int reader = -1;
    const Case cases[] = {
        {"a new name", [&] { return dir + "/new.rec"; }, true, false},
        {"an earlier recording", [&] { return file("old.rec", "grulk-recording 1\nprogram grulk 1.0\n"); }, true,
         false},
        {"an empty file", [&] { return file("empty.rec", ""); }, true, false},
        {"/dev/null", [] { return std::string("/dev/null"); }, true, false},
        {"a FIFO with a reader",
         [&] {
             mkfifo((dir + "/read.fifo").c_str(), 0600);
             reader = open((dir + "/read.fifo").c_str(), O_RDONLY | O_NONBLOCK);
             return dir + "/read.fifo";
         },
         true, false},
        {"notes", [&] { return file("notes.txt", "my notes\n"); }, false, true},
        {"the saved game loaded", [&] { return load; }, false, true},
        {"another name of the saved game loaded",
         [&] {
             link(load.c_str(), (dir + "/hard.grk").c_str());
             return dir + "/hard.grk";
         },
         false, true},
        {"a folder", [&] { return folder("sub", 0755); }, false, true},
        {"a FIFO nobody reads",
         [&] {
             mkfifo((dir + "/unread.fifo").c_str(), 0600);
             return dir + "/unread.fifo";
         },
         false, false},
        {"a missing folder", [&] { return dir + "/missing/x.rec"; }, false, false},
        {"a file where a folder should be",
         [&] {
             writeFile(dir + "/plain", "plain\n");
             return dir + "/plain/x.rec";
         },
         false, false},
        {"a terminal",
         [&] {
             const int master = posix_openpt(O_RDWR | O_NOCTTY);
             grantpt(master);
             unlockpt(master);
             return std::string(ptsname(master));  // the master stays open for the test's life
         },
         false, true},
    };
    for (const Case& c : cases) {
        const std::string path = c.prepare();
        const mode_t kind = kindOf(path);
        const std::string before = kind == S_IFREG ? fileContents(path) : "";
        auto opened = openRecording(path, load);
        if (const auto* problem = std::get_if<RecordingProblem>(&opened)) {
            EXPECT_FALSE(c.opens) << c.what << ": " << problem->text;
            EXPECT_EQ(problem->refused, c.refused) << c.what << ": " << problem->text;
            EXPECT_NE(problem->text.find(path), std::string::npos) << c.what << ": " << problem->text;
            EXPECT_EQ(problem->text.find('\n'), std::string::npos) << c.what;
        } else {
            EXPECT_TRUE(c.opens) << c.what;
            // The run may still end before the game starts: nothing is changed yet.
            if (kind == S_IFREG) EXPECT_EQ(fileContents(path), before) << c.what;
            StreamFile& file = std::get<StreamFile>(opened);
            file.begin();
            std::fputs("grulk-recording 1\n", file.stream());
            EXPECT_TRUE(wentAs(file.finish(), "")) << c.what;
            if (kind == S_IFREG || kind == 0) EXPECT_EQ(fileContents(path), "grulk-recording 1\n") << c.what;
        }
        EXPECT_EQ(kindOf(path), c.opens && kind == 0 ? S_IFREG : kind) << c.what;
        if (kind == S_IFREG && !c.opens) EXPECT_EQ(fileContents(path), before) << c.what;
    }
    EXPECT_EQ(fileContents(load), validSave());
    if (reader >= 0) close(reader);
}

// Rule: the name may change between the check and the opening; the rules
// hold again on what was opened, and the file is left as it was.
TEST_F(FileDoorTest, ARecordingOpenedAfterItsCheckStillKeepsTheRules) {
    const std::string load = dir + "/game.grk";
    writeFile(load, validSave());
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    grantpt(master);
    unlockpt(master);
    const std::string terminal = ptsname(master);
    struct Case {
        const char* what;
        std::string path;
        const char* refusal;
    };
    const Case cases[] = {
        {"notes put in its place", file("notes.txt", "my notes\n"), "it exists and is not a recording"},
        {"the saved game loaded", load, "it is the saved game the game loads"},
        {"a terminal", terminal, "it is a terminal"},
    };
    for (const Case& c : cases) {
        const std::string before = kindOf(c.path) == S_IFREG ? fileContents(c.path) : "";
        const auto opened = StreamFile::openRecording(c.path, load);
        ASSERT_FALSE(opened) << c.what;
        EXPECT_EQ(opened.error(), "will not record into " + c.path + ": " + c.refusal) << c.what;
        if (kindOf(c.path) == S_IFREG) EXPECT_EQ(fileContents(c.path), before) << c.what;
    }
    close(master);
}

TEST_F(FileDoorTest, ARunEndingBeforeTheGameLeavesTheRecordingAsItWas) {
    const std::string earlier = dir + "/earlier.rec";
    const std::string recording = "grulk-recording 1\nprogram grulk 1.0\nseed 5\n";
    writeFile(earlier, recording);
    const std::string fresh = dir + "/fresh.rec";
    for (const std::string& path : {earlier, fresh}) {
        auto opened = openRecording(path, std::nullopt);
        ASSERT_TRUE(std::holds_alternative<StreamFile>(opened)) << path;
    }  // dropped without begin(): no terminal, a usage error
    EXPECT_EQ(fileContents(earlier), recording);
    EXPECT_FALSE(fs::exists(fresh));
}

// Rule: in a folder others may write, a link is followed only when it is the
// player's or the folder owner's; else refused, and its target left alone.
TEST_F(FileDoorTest, AnotherUsersLinkInASharedFolderIsNeverFollowed) {
    if (!isRoot()) GTEST_SKIP() << "needs root";
    const std::string shared = folder("shared", 01777);
    const std::string own = folder("own", 0755);
    const std::string target = folder("precious", 0755) + "/passwd";
    const std::string contents = "root:x:0:0:root:/root:/bin/bash\n";
    struct Case {
        const char* what;
        std::string folderOfLink;
        uid_t linkOwner;
        const char* linkTo;  // the target, or a name that does not exist yet
        bool followed;
    };
    const Case cases[] = {
        {"nobody's link in a shared folder", shared, nobody, "", false},
        {"nobody's link to a new name in a shared folder", shared, nobody, "new", false},
        {"the player's own link in a shared folder", shared, 0, "", true},
        {"nobody's link in the player's own folder", own, nobody, "", true},
    };
    int number = 0;
    for (const Case& c : cases) {
        for (const auto& [kind, write] : everyWriter()) {
            writeFile(target, contents);
            const std::string to = *c.linkTo ? target + "." + c.linkTo : target;
            const std::string link = c.folderOfLink + "/link" + std::to_string(++number);
            fs::create_symlink(to, link);
            ASSERT_EQ(lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
            const Result<void> written = write(link);
            const std::string what = std::string(c.what) + ", " + kind;
            if (c.followed) {
                // The recording refuses a target that is not a recording, but the link was followed to see it.
                if (std::string(kind) != "a recording") EXPECT_TRUE(wentAs(written, "")) << what;
                continue;
            }
            EXPECT_FALSE(written.ok()) << what;
            EXPECT_NE(written.error(), "") << what;
            EXPECT_EQ(written.error().find('\n'), std::string::npos) << what;
            if (std::string(kind) == "a save" || std::string(kind) == "the printout")
                EXPECT_TRUE(wentAs(written, "Path/File access error")) << what;
            EXPECT_EQ(fileContents(target), contents) << what;
            EXPECT_FALSE(fs::exists(target + ".new")) << what;
            EXPECT_EQ(kindOf(link), S_IFLNK) << what;
        }
    }
}

// Rule: what holds bytes the game read is the player's alone, whatever the umask.
TEST_F(FileDoorTest, NewFilesHoldingWhatWasReadArePrivate) {
    const mode_t mask = umask(0);
    const std::vector<std::pair<const char*, Writer>> writers = {
        {"a recording", [](const std::string& p) { return recordInto(p); }},
        {"a kept copy of a recording", [](const std::string& p) { return createFileOnDisk(p, "grulk-recording 1\n"); }},
        {"a hang-up save", [](const std::string& p) { return createFileOnDisk(p, "saved"); }},
        {"a new speech file", [](const std::string& p) { return speakInto(p); }},
    };
    int number = 0;
    for (const auto& [what, write] : writers) {
        const std::string path = dir + "/new" + std::to_string(++number);
        EXPECT_TRUE(wentAs(write(path), "")) << what;
        struct stat info {};
        ASSERT_EQ(stat(path.c_str(), &info), 0) << what;
        EXPECT_EQ(info.st_mode & 07777, 0600u) << what;
    }
    umask(mask);
}

// Rule: a recording that cannot be written whole says so, naming the file and the error.
TEST_F(FileDoorTest, ARecordingNotWrittenWholeIsTold) {
    const std::string event = std::string(200, 'k') + "\n";
    const auto record = [&](const std::string& path) -> Result<void> {
        auto opened = openRecording(path, std::nullopt);
        if (const auto* problem = std::get_if<RecordingProblem>(&opened)) return failure(problem->text);
        StreamFile& file = std::get<StreamFile>(opened);
        file.begin();
        for (int i = 0; i < 50; ++i) {
            std::fputs(event.c_str(), file.stream());
            std::fflush(file.stream());
        }
        return file.finish();
    };
    EXPECT_TRUE(wentAs(record("/dev/full"), std::string("/dev/full: ") + std::strerror(ENOSPC)));
    const std::string limited = dir + "/limited.rec";
    EXPECT_EQ(inChild([&] {
                  const rlimit limit{1024, 1024};
                  setrlimit(RLIMIT_FSIZE, &limit);
                  return wentAs(record(limited), limited + ": " + std::strerror(EFBIG)) ? 0 : 1;
              }),
              0);
    EXPECT_EQ(fs::file_size(limited), 1024u);
    EXPECT_TRUE(wentAs(record(dir + "/whole.rec"), ""));
}

// Rule: a lock is tried for a second at most, never waited on.
TEST_F(FileDoorTest, ALockHeldElsewhereNeverHoldsTheGame) {
    const std::string save = dir + "/game.grk";
    writeFile(save, validSave());
    struct Case {
        const char* what;
        std::string locked;
        std::function<Result<void>()> write;
        std::string error;
    };
    const Case cases[] = {
        {"a save", save, [&] { return replaceFileOnDisk(save, "new"); }, "Permission denied"},
        {"a load", save, [&] { return withoutValue(readFileFromDisk(save, 1000)); }, "Permission denied"},
    };
    for (const Case& c : cases) {
        const std::string before = fileContents(c.locked);
        Descriptor holder(open(c.locked.c_str(), O_RDONLY));
        ASSERT_EQ(flock(holder.get(), LOCK_EX), 0);  // another open file: another program's lock
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(wentAs(c.write(), c.error)) << c.what;
        const double seconds = secondsSince(start);
        EXPECT_GE(seconds, 0.9) << c.what << ": a lock is tried for a second";
        EXPECT_LT(seconds, 1.5) << c.what;
        EXPECT_EQ(fileContents(c.locked), before) << c.what;
    }
    // A lock let go within the second is waited for.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        const int fd = open(save.c_str(), O_RDONLY);
        flock(fd, LOCK_EX);
        if (write(ready[1], "x", 1) != 1) _exit(1);
        usleep(300000);
        _exit(0);
    }
    char x = 0;
    ASSERT_EQ(read(ready[0], &x, 1), 1);
    EXPECT_TRUE(wentAs(replaceFileOnDisk(save, "after the lock\n"), ""));
    waitpid(holder, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    EXPECT_EQ(fileContents(save), "after the lock\n");
}

// Rule: without a usable HOME, the password database's home; without one, nothing is kept.
TEST_F(FileDoorTest, AHomeToKeepThingsIn) {
    const passwd* entry = getpwuid(getuid());
    ASSERT_NE(entry, nullptr);
    const std::string home = entry->pw_dir;
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_STATE_HOME");
    for (const char* value : {"", "relative/home"}) {
        setenv("HOME", value, 1);
        EXPECT_EQ(dataFolder(), home + "/.local/share/grulk") << "HOME=" << value;
        EXPECT_EQ(stateFolder(), home + "/.local/state/grulk") << "HOME=" << value;
    }
    unsetenv("HOME");
    EXPECT_EQ(dataFolder(), home + "/.local/share/grulk");
    if (!isRoot()) GTEST_SKIP() << "a user without a home needs root";
    const int status = inChild([] {
        if (getpwuid(54321) != nullptr || setuid(54321) != 0) return 2;
        if (!dataFolder().empty() || !stateFolder().empty() || keptGamesPlace()) return 3;
        std::string error;
        if (!saveAtHangUp("saved", error).empty() || error.empty()) return 4;
        return makeFolder(dataFolder()).empty() ? 5 : 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(fs::exists("/scores"));
    EXPECT_FALSE(fs::exists("/.local"));
}

// Rule: a save over a file the player may write, in a folder the player may
// not, is written in place; a file of several names is replaced by rename.
TEST_F(FileDoorTest, ASaveWhereNoRenameCanBeDoneIsWrittenInPlace) {
    // As root, folder permissions stop nothing: the player is then user nobody.
    const uid_t player = isRoot() ? nobody : geteuid();
    const std::string closed = folder("closed", 0755);
    const std::string writable = closed + "/game.grk";
    const std::string readOnly = closed + "/theirs.grk";
    writeFile(writable, "an older and much longer saved game\n");
    writeFile(readOnly, "not the player's to write\n");
    chmod(writable.c_str(), 0644);
    chmod(readOnly.c_str(), 0444);
    if (isRoot()) {
        ASSERT_EQ(chown(writable.c_str(), player, player), 0);
    } else {
        chmod(closed.c_str(), 0555);
    }
    const ino_t inode = inodeOf(writable);
    const auto asPlayer = [&](const std::function<int()>& fn) { return isRoot() ? asNobody(fn) : inChild(fn); };
    EXPECT_EQ(asPlayer([&] { return replaceFileOnDisk(writable, "new\n").ok() ? 0 : 1; }), 0);
    EXPECT_EQ(fileContents(writable), "new\n");
    EXPECT_EQ(inodeOf(writable), inode) << "written in place";
    EXPECT_EQ(asPlayer([&] { return wentAs(replaceFileOnDisk(readOnly, "new\n"), "Path/File access error") ? 0 : 1; }),
              0);
    EXPECT_EQ(fileContents(readOnly), "not the player's to write\n");
    EXPECT_EQ(asPlayer([&] { return replaceFileOnDisk(closed + "/new.grk", "new\n").ok() ? 1 : 0; }), 0);
    chmod(closed.c_str(), 0755);

    const std::string first = dir + "/first.grk";
    const std::string second = dir + "/second.grk";
    writeFile(first, "old\n");
    ASSERT_EQ(link(first.c_str(), second.c_str()), 0);
    EXPECT_TRUE(wentAs(replaceFileOnDisk(first, "new\n"), ""));
    EXPECT_EQ(fileContents(first), "new\n");
    EXPECT_EQ(fileContents(second), "old\n") << "the other name keeps the old game";
}

// Rule: a save removes the player's temporaries that a kill left, once they
// are an hour old and their process is gone; nothing else.
TEST_F(FileDoorTest, ASaveRemovesOnlyStaleTemporaries) {
    const std::string save = dir + "/game.grk";
    writeFile(save, "old\n");
    // A save killed between naming its new contents and the rename.
    const pid_t killed = fork();
    if (killed == 0) {
        SaveHooks hooks;
        hooks.noAnonymousFiles = true;
        hooks.afterWrite = [] { _exit(9); };
        (void)replaceFileOnDisk(save, "lost\n", hooks);
        _exit(0);
    }
    waitpid(killed, nullptr, 0);
    const std::string left = dir + "/.grulk-save-" + std::to_string(killed) + "-0";
    ASSERT_TRUE(fs::exists(left)) << "the temporary's name";
    struct Case {
        const char* what;
        std::string name;
        int age;
        uid_t owner;
        bool removed;
    };
    const std::string dead = std::to_string(deadPid());
    const std::vector<Case> cases = {
        {"left by a killed save", left, 7200, geteuid(), true},
        {"of a process gone, two hours old", dir + "/.grulk-save-" + dead + "-3", 7200, geteuid(), true},
        {"of a process gone, a minute old", dir + "/.grulk-save-" + dead + "-4", 60, geteuid(), false},
        {"of a process that runs", dir + "/.grulk-save-" + std::to_string(getpid()) + "-0", 7200, geteuid(), false},
        {"another user's", dir + "/.grulk-save-" + dead + "-5", 7200, nobody, false},
        {"not a temporary's name", dir + "/.grulk-save-notes", 7200, geteuid(), false},
        {"an old saved game", dir + "/old.grk", 7200, geteuid(), false},
    };
    for (const Case& c : cases) {
        if (c.name != left) writeFile(c.name, "x");
        if (c.owner != geteuid() && (!isRoot() || chown(c.name.c_str(), c.owner, c.owner) != 0)) continue;
        ageBy(c.name, c.age);
    }
    EXPECT_TRUE(wentAs(replaceFileOnDisk(save, "new\n"), ""));
    for (const Case& c : cases) {
        if (c.owner != geteuid() && !isRoot()) continue;
        EXPECT_EQ(fs::exists(c.name), !c.removed) << c.what;
    }
    EXPECT_EQ(fileContents(save), "new\n");
}

// Rule: the score list reads every line of any size of file in constant memory.
TEST_F(FileDoorTest, TheScoreListReadsEveryLine) {
    const std::string path = dir + "/scores";
    const auto game = [](int score, const char* seed) {
        return "2026-01-02T10:00:00+01:00\tquit\t1\t" + std::to_string(score) + "\t0\t50\t50\t0\t0\t" + seed + "\n";
    };
    {
        std::ofstream out(path);
        out << scoresHeader << "\n";
        for (int i = 0; i < 20000; ++i) out << game(100000 + i % 500, "1");
        out << game(999999, "777");  // the best game, on the last line
    }
    EXPECT_GT(fs::file_size(path), 1024u * 1024);
    std::stringstream table(importedTable(path, false));
    std::string row;
    for (int i = 0; i < 3; ++i) std::getline(table, row);
    std::getline(table, row);
    EXPECT_EQ(row.rfind("      1  999999 ", 0), 0u) << row;
    EXPECT_EQ(row.substr(row.size() - 3), "777") << row;
    EXPECT_EQ(importedGames(path), 20001);

    struct Case {
        const char* what;
        std::string after;  // what follows a game of score 5
        std::size_t games;
    };
    const Case cases[] = {
        {"a line over 4 KiB", "2026\tquit\t1\t90000\t0\t0\t0\t0\t0\t" + std::string(5000, '9') + "\n", 1},
        {"a last line without its end (being written)", "2026\tquit\t1\t90000\t0\t0\t0\t0\t0\t1", 1},
        {"a damaged line", "2026\tquit\t1\tnot-a-number\t0\t0\t0\t0\t0\t1\n", 1},
        {"a game after a long line", std::string(9000, 'x') + "\n" + game(6, "2"), 2},
    };
    for (const Case& c : cases) {
        writeFile(path, std::string(scoresHeader) + "\n" + game(5, "1") + c.after);
        auto store = importedStore(path);
        ASSERT_TRUE(store) << c.what;
        EXPECT_EQ(*store->games(), static_cast<std::int64_t>(c.games)) << c.what;
        ASSERT_TRUE(store->forEachRanked(1, [&](const KeptGame& g) { EXPECT_LT(g.score.key.score, 10) << c.what; }));
    }

    // 50 MB, most of it one line: the reader holds no more than a line.
    {
        std::ofstream out(path);
        out << scoresHeader << "\n" << game(5, "1") << std::string(48 << 20, 'x') << "\n";
        for (int i = 0; i < 20000; ++i) out << game(i % 50, "1");
    }
    const auto start = std::chrono::steady_clock::now();
    const int grewMegabytes = inChild([&] {
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        const std::int64_t games = importedGames(path);
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        if (games != 20001) return 200;
        return static_cast<int>(std::min<long>((after.ru_maxrss - before.ru_maxrss) / 1024, 199));
    });
#ifdef __SANITIZE_ADDRESS__
    // The address sanitizer keeps freed memory aside: a peak says nothing of the reader there.
    EXPECT_LT(grewMegabytes, 200);
    EXPECT_LT(secondsSince(start), 20.0);
#else
    EXPECT_LT(grewMegabytes, 4);
    EXPECT_LT(secondsSince(start), 2.0);
#endif
}

// Rule: --resume takes the newest save that loads; a damaged one is set aside, never lost.
TEST_F(FileDoorTest, ResumeSkipsADamagedSaveAndKeepsIt) {
    std::string error;
    const std::string older = saveAtHangUp(validSave(), error);
    ASSERT_EQ(error, "");
    std::string noise(3000, '\0');
    std::mt19937 random(15);
    for (char& c : noise) c = static_cast<char>(random());
    const std::string damaged = saveAtHangUp(noise, error);
    ASSERT_EQ(error, "");
    const std::string truncated = saveAtHangUp(validSave().substr(0, 40), error);
    ASSERT_EQ(error, "");
    ageBy(older, 300);
    ageBy(damaged, 200);
    ageBy(truncated, 100);
    std::vector<std::string> aside;
    EXPECT_EQ(newestLoadableHangUpSave(aside), older);
    EXPECT_EQ(aside, (std::vector<std::string>{truncated + ".damaged", damaged + ".damaged"}));
    EXPECT_EQ(fileContents(damaged + ".damaged"), noise);
    EXPECT_FALSE(fs::exists(damaged));
    EXPECT_EQ(fileContents(older), validSave());
    aside.clear();
    EXPECT_EQ(newestLoadableHangUpSave(aside), older) << "asked again";
    EXPECT_TRUE(aside.empty());
}

// Rule: a recording's numbers are sound, or the replay stops naming the line.
TEST_F(FileDoorTest, ARecordingWithUnsoundNumbersStopsTheReplay) {
    const std::string recording = fileContents(GRULK_FIXTURES "/../../replays/death.rec");
    ASSERT_EQ(recording.rfind("grulk-recording 1\nprogram grulk ", 0), 0u);
    struct ReplayedScreens : ReplayView {
        void present(const Grid&) override {}
        void waitUntil(double seconds) override { EXPECT_TRUE(seconds >= 0 && seconds <= 1e9) << seconds; }
    };
    const auto replay = [](const std::string& text) {
        std::FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
        ReplayedScreens view;
        const ReplayOutcome outcome = replayRecording(in, view);
        std::fclose(in);
        return outcome;
    };
    ASSERT_EQ(replay(recording).status, 0) << replay(recording).message;
    const std::string firstKey = recording.substr(recording.find("\n0.", recording.find("clock")) + 1, 8);  // line 6
    struct Case {
        const char* what;
        std::string text;
        const char* line;
    };
    std::vector<Case> cases;
    for (const char* seed : {"1e3", "0x10", "-1", "4294967296", "", " 5", "5 "})
        cases.push_back({seed, replaced(recording, "\nseed 7\n", std::string("\nseed ") + seed + "\n"), "line 3"});
    for (const char* time : {"nan", "inf", "1e308", "-1", "0x10", "", "+0.5"})
        cases.push_back({time, replaced(recording, "\n" + firstKey + " ", std::string("\n") + time + " "), "line 6"});
    const auto seventh = recording.find('\n', recording.find('\n' + firstKey) + 1) + 1;
    std::string backwards = recording;
    backwards.replace(seventh, 8, "0.000000");
    cases.push_back({"a time before the line above", backwards, "line 7"});
    for (const Case& c : cases) {
        const ReplayOutcome outcome = replay(c.text);
        EXPECT_EQ(outcome.status, 1) << c.what;
        EXPECT_NE(outcome.message.find(c.line), std::string::npos) << c.what << ": " << outcome.message;
    }
}

// Rule: nothing from a file reaches the terminal raw.
TEST_F(FileDoorTest, WhatAFileHoldsIsShownPrintable) {
    struct Case {
        const char* what;
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"an OSC sequence", "\x1b]0;owned\x07", "\\x1B]0;owned\\x07"},
        {"a carriage return and DEL", "a\rb\x7f", "a\\x0Db\\x7F"},
        {"a C1 control as UTF-8",
         "\xc2\x9b"
         "2J",
         "\\xC2\\x9B2J"},
        {"a lone byte",
         "\x9b"
         "2J",
         "\\x9B2J"},
        {"an overlong slash", "\xc0\xaf", "\\xC0\\xAF"},
        {"a UTF-16 surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80"},
        {"a character cut short", "\xe2\x82", "\\xE2\\x82"},
        {"valid UTF-8", "Grulk \xc3\xa4 \xe2\x82\xac \xf0\x9f\x98\x80", "Grulk \xc3\xa4 \xe2\x82\xac \xf0\x9f\x98\x80"},
    };
    for (const Case& c : cases) EXPECT_EQ(printableText(c.text), c.shown) << c.what;

    // The score table: a hostile line, and one whose field is cut at its column.
    const std::string path = dir + "/scores";
    std::string accents;  // 13 characters, 26 bytes: the 25-column date is cut inside one
    for (int i = 0; i < 13; ++i) accents += "\xc3\xa9";
    writeFile(path, std::string(scoresHeader) + "\n\x1b]0;owned\x07\tquit\t1\t90\t0\t0\t0\t0\t0\t\x1b[2J\n" + accents +
                        accents + "\tdeath\t1\t80\t0\t0\t0\t0\t0\t-\n");
    const std::string table = importedTable(path, true);
    EXPECT_EQ(table.find('\x1b'), std::string::npos) << table;
    EXPECT_NE(table.find("\\x1B]0;owned\\x07"), std::string::npos) << table;
    std::stringstream rows(table);
    for (std::string row; std::getline(rows, row);) EXPECT_EQ(printableText(row), row) << "raw bytes in " << row;
}

}  // namespace

namespace {

// Rule: what holds bytes the game read replaces only the player's own file,
// with a new private one; another user's is refused before the game.
TEST_F(FileDoorTest, ARecordingReplacesOnlyThePlayersOwnFile) {
    const std::string earlier = "grulk-recording 1\nprogram grulk 1.0\n";
    struct Case {
        const char* what;
        std::function<std::string()> prepare;
        const char* refusal;  // nullptr: replaced by a new private file
        bool needsRoot;
    };
    const Case cases[] = {
        {"the player's, readable by others",
         [&] {
             const std::string path = file("open.rec", earlier);
             chmod(path.c_str(), 0644);
             link(path.c_str(), (dir + "/other-name.rec").c_str());
             return path;
         },
         nullptr, false},
        {"another user's in a shared folder",
         [&] {
             const std::string path = folder("shared", 01777) + "/theirs.rec";
             writeFile(path, earlier);
             chown(path.c_str(), nobody, nobody);
             chmod(path.c_str(), 0644);
             return path;
         },
         "it is another user's file", true},
        {"the player's, readable by others, in a folder that takes no new file",
         [&] {
             const std::string sealed = folder("sealed", 0700);
             const std::string path = sealed + "/old.rec";
             writeFile(path, earlier);
             chmod(path.c_str(), 0644);
             chmod(sealed.c_str(), 0500);
             return path;
         },
         "others may read it", false},
    };
    for (const Case& c : cases) {
        if (c.needsRoot && !isRoot()) continue;
        if (!c.needsRoot && isRoot() && c.refusal != nullptr) continue;  // root writes any folder
        const std::string path = c.prepare();
        auto opened = openRecording(path, std::nullopt);
        if (c.refusal != nullptr) {
            const auto* problem = std::get_if<RecordingProblem>(&opened);
            ASSERT_NE(problem, nullptr) << c.what;
            EXPECT_TRUE(problem->refused) << c.what;
            EXPECT_NE(problem->text.find(c.refusal), std::string::npos) << c.what << ": " << problem->text;
            EXPECT_EQ(fileContents(path), earlier) << c.what;
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<StreamFile>(opened)) << c.what;
        StreamFile& recording = std::get<StreamFile>(opened);
        const ino_t before = inodeOf(path);
        recording.begin();
        std::fputs("grulk-recording 1\nread :secret.txt ok :TOP-SECRET\n", recording.stream());
        EXPECT_TRUE(wentAs(recording.finish(), "")) << c.what;
        EXPECT_NE(inodeOf(path), before) << c.what << ": a new file";
        struct stat info {};
        stat(path.c_str(), &info);
        EXPECT_EQ(info.st_mode & 07777, 0600u) << c.what;
        EXPECT_EQ(fileContents(dir + "/other-name.rec"), earlier) << c.what << ": the other name sees nothing new";
    }
    chmod((dir + "/sealed").c_str(), 0700);
}

// Rule: the speech file is appended to when it is the player's, and never
// goes into a terminal, the loaded game or the recording.
TEST_F(FileDoorTest, TheSpeechFileGoesOnlyWhereItMay) {
    const std::string load = file("game.grk", "saved\n");
    const std::string recording = file("game.rec", "grulk-recording 1\n");
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    grantpt(master);
    unlockpt(master);
    struct Case {
        const char* what;
        std::string path;
        const char* refusal;  // nullptr: appended to
        bool needsRoot;
    };
    const std::string theirs = folder("shared", 01777) + "/theirs.txt";
    writeFile(theirs, "their words\n");
    if (isRoot()) chown(theirs.c_str(), nobody, nobody);
    const std::string mine = file("mine.txt", "earlier words\n");
    const Case cases[] = {
        {"the player's earlier file", mine, nullptr, false},
        {"the loaded game", load, "a file the game reads or records into", false},
        {"another name of the loaded game", (link(load.c_str(), (dir + "/hard.grk").c_str()), dir + "/hard.grk"),
         "a file the game reads or records into", false},
        {"the recording", recording, "a file the game reads or records into", false},
        {"a terminal", ptsname(master), "it is a terminal", false},
        {"another user's file", theirs, "it is another user's file", true},
    };
    for (const Case& c : cases) {
        if (c.needsRoot && !isRoot()) continue;
        const std::string before = kindOf(c.path) == S_IFREG ? fileContents(c.path) : "";
        const Result<void> said = speakInto(c.path, {load, recording});
        if (c.refusal == nullptr) {
            EXPECT_TRUE(wentAs(said, "")) << c.what;
            EXPECT_EQ(fileContents(c.path), before + "said\n") << c.what;
        } else {
            EXPECT_FALSE(said.ok()) << c.what;
            EXPECT_NE(said.error().find(c.refusal), std::string::npos) << c.what << ": " << said.error();
            if (!before.empty()) EXPECT_EQ(fileContents(c.path), before) << c.what;
        }
    }
    close(master);
}

// Rule: no write waits for ever: a reader that takes nothing ends it after
// the bound, told as such, and so does an ending signal.
TEST_F(FileDoorTest, AWriteToAReaderThatTakesNothingEnds) {
    const std::string fifo = dir + "/held.fifo";
    mkfifo(fifo.c_str(), 0600);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // held open, never read
    ASSERT_GE(reader, 0);
    auto fd = openSpeechFile(fifo);
    ASSERT_TRUE(fd.ok()) << fd.error();
    const std::string block(1 << 20, 'x');  // more than a pipe holds
    const auto start = std::chrono::steady_clock::now();
    const auto written = writeWithin(fd->get(), block, 0.3);
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error(), "nothing read it for 10 seconds");
    EXPECT_GE(secondsSince(start), 0.3);
    EXPECT_LT(secondsSince(start), 2.0);
    close(reader);
}

// Rule: a file the player did not name is read only when it is a regular
// file, and opening it never waits (a FIFO held open by a writer).
TEST_F(FileDoorTest, AReaderOfKeptFilesNeverWaitsOnAFifo) {
    const std::string fifo = dir + "/scores";
    mkfifo(fifo.c_str(), 0600);
    const int writer = open(fifo.c_str(), O_RDWR | O_NONBLOCK);  // a writer that never writes
    ASSERT_GE(writer, 0);
    const auto start = std::chrono::steady_clock::now();
    const std::string folder = dir + "/store";
    fs::create_directories(folder);
    std::vector<std::string> notes;
    EXPECT_TRUE(openKeptGames({folder + "/kept-games.db", fifo, folder, "tester"}, notes).ok()) << "the old scores";
    EXPECT_EQ(notes, std::vector<std::string>{fifo + ": not a regular file, so nothing of it is imported"});
    EXPECT_TRUE(wentAs(readFileFromDisk(fifo, 100), "Path/File access error"));
    EXPECT_LT(secondsSince(start), 1.0);
    close(writer);
}

// Rule: a file set aside never replaces another: it takes a free name.
TEST_F(FileDoorTest, ADamagedSaveIsMovedAsideOverNothing) {
    const std::string damaged = file("hangup.grk", "damaged twice");
    writeFile(damaged + ".damaged", "EARLIER");
    writeFile(damaged + ".2.damaged", "EARLIER TOO");
    const auto aside = moveAside(damaged, ".damaged");
    ASSERT_TRUE(aside.ok()) << aside.error();
    EXPECT_EQ(*aside, damaged + ".3.damaged");
    EXPECT_EQ(fileContents(*aside), "damaged twice");
    EXPECT_EQ(fileContents(damaged + ".damaged"), "EARLIER");
    EXPECT_EQ(fileContents(damaged + ".2.damaged"), "EARLIER TOO");
    EXPECT_FALSE(fs::exists(damaged));
}

// Rule: a game saved at a hang-up is continued by one --resume only.
TEST_F(FileDoorTest, AHangUpSaveIsClaimedOnce) {
    const std::string save = file("hangup.grk", validSave());
    const std::string taken = "continued elsewhere";
    auto first = claimFile(save, taken);
    ASSERT_TRUE(first.ok()) << first.error();
    EXPECT_TRUE(wentAs(readFileFromDisk(save, 65536), "")) << "the claimer still loads it";
    const int other = inChild([&] { return claimFile(save, taken).ok() ? 0 : 1; });
    EXPECT_EQ(other, 1) << "another process";
    const auto again = claimFile(save, taken);
    EXPECT_FALSE(again.ok()) << "another descriptor";
    unlink(save.c_str());
    first = Descriptor();
    EXPECT_EQ(claimFile(save, taken).error(), taken) << "removed by the claimer";
}

}  // namespace
