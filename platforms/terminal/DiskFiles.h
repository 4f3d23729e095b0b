// The one door through which the program writes every file, and reads every
// file from outside: the saved games the player names, the printout, the
// recordings, the score file and the hang-up saves. Its rules hold for all:
// - what may be replaced: a saved game replaces a regular file or takes a new
//   name; a recording takes a new name, replaces only a recording, or is
//   written into a FIFO or a character device other than a terminal;
// - a symbolic link as the last part of a path, in a folder that others may
//   write, is followed only when it belongs to the player or to the folder's
//   owner (as the kernel's protected_symlinks does);
//   the kept games' store (stores/SqliteStore) follows none, in any folder:
//   SQLite keeps its -wal and -shm beside the file a link names, and a
//   damaged store is moved aside by its name with them;
// - what holds bytes the game read (recordings, hang-up saves, a new score
//   file) is created private, mode 0600, whatever the umask;
// - a write is whole or not at all, and a failure is told with its real error;
// - a lock is tried every 10 ms for at most a second, never waited on;
// - temporaries are named .grulk-save-PID-N, and a save removes the player's
//   stale ones.
// Errors of the saves and the printout come back as the texts the player
// sees on the game's screen; the others as one line for standard error.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "console/Platform.h"
#include "console/UniqueFile.h"

namespace grulk {

// An open file descriptor, closed when it goes.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor();

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release();
    // Closes now; 0, or the errno of a failed close.
    int close();

private:
    int fd_ = -1;
};

// At most limit bytes of a regular file, under a shared lock.
FileRead readFileFromDisk(const std::string& name, std::size_t limit);

// Options of a save, for its tests: a call once the new contents are written
// and on disk, before they have a name; and the named temporary file forced.
struct SaveHooks {
    void (*afterWrite)() = nullptr;
    bool noAnonymousFiles = false;
};

// Writes a new file beside the target and renames it over the target only
// when it is complete and on disk, so that a failure leaves the old file.
// Only a regular file, or a new name, is ever replaced. Where the folder
// cannot take a new file but the file itself may be written, it is written
// in place (not atomic).
std::string replaceFileOnDisk(const std::string& name, const std::string& bytes, const SaveHooks& hooks = {});

// Removes a file; the error text, empty on success.
std::string removeFileFromDisk(const std::string& name);

// The files above, for a platform's table.
class DiskFiles : public Files {
public:
    FileRead readFile(const std::string& name, std::size_t limit) override { return readFileFromDisk(name, limit); }
    std::string replaceFile(const std::string& name, const std::string& bytes) override {
        return replaceFileOnDisk(name, bytes);
    }
    std::string removeFile(const std::string& name) override { return removeFileFromDisk(name); }
};

// Puts bytes under a name that must not exist yet, whole or not at all,
// private: never over another file. The error text, empty on success.
std::string createFileOnDisk(const std::string& name, const std::string& bytes);

// Appends one line to the printout; the error text for the player, empty on
// success. It fails at once where it cannot write (a FIFO without a reader).
std::string appendLineToFile(const std::string& path, const std::string& line);

// Why a file the command line names cannot be used: one line for standard
// error; refused when the rules above forbid it (a usage error), else a
// failure of the system.
struct FileProblem {
    std::string text;
    bool refused = false;
};

// A file written as the program goes: a recording.
class StreamFile {
public:
    // The recording named on the command line, checked and opened but left
    // as it is until begin(). Never the file the game loads (loadPath).
    static std::variant<StreamFile, FileProblem> openRecording(const std::string& path,
                                                               const std::optional<std::string>& loadPath);

    StreamFile(StreamFile&&) noexcept;
    StreamFile& operator=(StreamFile&&) noexcept;
    ~StreamFile();

    // The game starts: a recording replaced is emptied now.
    void begin();
    std::FILE* stream() const { return stream_.get(); }
    // Closes the stream; the error (naming the file and the system's error)
    // when it could not be written whole, empty otherwise.
    std::string finish();

private:
    struct Written;  // the descriptor under the stream, and its first error
    StreamFile(std::string path, Descriptor fd, bool created, bool truncate);
    std::string path_;
    UniqueFile stream_;                 // closed before written_ goes, as declared first
    std::unique_ptr<Written> written_;  // where the stream's writes go: it stays put when the file moves
    bool created_ = false;              // a new file: removed if the game never starts
    bool truncate_ = false;             // a recording replaced: emptied when it starts
    bool begun_ = false;
    int error_ = 0;  // the first error, told by finish()
};

// A file that lines are appended to as the game goes (the --speak file: a
// FIFO read by a speech program, or a plain file, created private), opened
// so that it never waits for a FIFO's reader. An empty descriptor, with the
// reason, when it cannot be.
Descriptor openToAppend(const std::string& path, std::string& problem);
// Writes all of text, never waiting; 0, or the errno of the failure.
int writeWithoutWaiting(int fd, std::string_view text);

// A recording to replay, or another file read as a stream: a regular file or
// a FIFO. nullptr with the error in problem.
UniqueFile openForReading(const std::string& path, std::string& problem);

// Appends a line (after the header, for a new file) to the score file under
// its lock, in one write; after a failure the file is cut back to its old
// length. After the line, and still under the lock, `underLock` may tidy
// what the score file keeps. The error text, empty on success.
std::string appendScoreLine(const std::string& path, std::string_view header, const std::string& line,
                            const std::function<void()>& underLock = {});

// Every line of a file, read in constant memory, without a lock: a last
// line without its line end (a line being written), and a line of over 4 KiB,
// are skipped. False, with
// the error, when the file cannot be read.
bool forEachLine(const std::string& path, const std::function<void(const std::string& line)>& take, std::string& error);

// Renames a file aside; the error text, empty on success.
std::string renameOnDisk(const std::string& from, const std::string& to);

}  // namespace grulk
