// The one door through which the program writes every file, and reads every
// file from outside: the saved games the player names, the printout, the
// recordings and the hang-up saves. Its rules hold for all:
// - what may be replaced: a saved game replaces a regular file or takes a new
//   name; a recording takes a new name, replaces only a recording, or is
//   written into a FIFO or a character device other than a terminal;
// - whose file it is: what holds bytes the game read (a recording) replaces
//   only the player's own earlier file, with a new private file; another
//   user's file is refused, and so is one that others may read where its
//   folder takes no new file. The speech file is never replaced: appended to
//   when it is the player's, refused when it is another's, a terminal, or a
//   file the game loads or records into;
// - no write waits for ever: a FIFO or a device is written without blocking,
//   and a reader that takes nothing for stalledWriteSeconds, or an ending
//   signal, ends the write with an error;
// - a file the player did not name is read only when it is a regular file,
//   and opened without waiting (a FIFO would hold the game in open);
// - a symbolic link as the last part of a path, in a folder that others may
//   write, is followed only when it belongs to the player or to the folder's
//   owner (as the kernel's protected_symlinks does);
//   the kept games' store (stores/SqliteStore) follows none, in any folder:
//   SQLite keeps its -wal and -shm beside the file a link names, and a
//   damaged store is moved aside by its name with them;
// - what holds bytes the game read (recordings, hang-up saves) is created
//   private, mode 0600, whatever the umask;
// - a write is whole or not at all, and a failure is told with its real error;
// - a lock is tried every 10 ms for at most a second, never waited on;
// - temporaries are named .grulk-save-PID-N, and a save removes the player's
//   stale ones;
// - nothing is moved over another file: a file put aside takes a free name.
// Errors of the saves and the printout come back as the texts the player
// sees on the game's screen; the others as one line for standard error.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/Platform.h"
#include "console/Result.h"
#include "console/UniqueFile.h"

namespace grulk {

// A reader that takes nothing for this long fails the write.
constexpr double stalledWriteSeconds = 10;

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
Result<FileBytes> readFileFromDisk(const std::string& name, std::size_t limit);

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
Result<void> replaceFileOnDisk(const std::string& name, const std::string& bytes, const SaveHooks& hooks = {});

// As replaceFileOnDisk, for a file that holds a secret: the new file is
// private (0600) whatever the old one's mode, and never another user's.
Result<void> replacePrivateFileOnDisk(const std::string& name, const std::string& bytes);

// Removes a file.
Result<void> removeFileFromDisk(const std::string& name);

// Puts bytes under a name that must not exist yet, whole or not at all,
// private: never over another file.
Result<void> createFileOnDisk(const std::string& name, const std::string& bytes);

// Appends one line to the printout; the failure is the text for the player.
// It fails at once where it cannot write (a FIFO without a reader), and
// after stalledWriteSeconds where the reader takes nothing.
Result<void> appendLineToFile(const std::string& path, const std::string& line);

// Why the recording the command line names may not be written (the rules
// above), checked before the terminal: one line for standard error. A name
// that only the system's failure keeps from use passes; the opening tells it.
Result<void> mayRecordInto(const std::string& path, const std::optional<std::string>& loadPath);

// A file written as the program goes: a recording.
class StreamFile {
public:
    // The recording named on the command line, opened but left as it is
    // until begin(); the rules are checked again on what was opened. The
    // failure is one line for standard error.
    static Result<StreamFile> openRecording(const std::string& path, const std::optional<std::string>& loadPath);

    StreamFile(StreamFile&&) noexcept;
    StreamFile& operator=(StreamFile&&) noexcept;
    ~StreamFile();

    // The game starts: a recording replaced is replaced now, by a new private file.
    void begin();
    std::FILE* stream() const { return stream_.get(); }
    // Closes the stream; the failure (naming the file and the system's
    // error) when it could not be written whole.
    Result<void> finish();

private:
    struct Written;  // the descriptor under the stream, and its first error
    StreamFile(std::string path, Descriptor fd, bool created, bool replace);
    std::string path_;
    UniqueFile stream_;                 // closed before written_ goes, as declared first
    std::unique_ptr<Written> written_;  // where the stream's writes go: it stays put when the file moves
    bool created_ = false;              // a new file: removed if the game never starts
    bool replace_ = false;              // a recording replaced: a new file when it starts
    bool begun_ = false;
    int error_ = 0;  // the first error, told by finish()
};

// Why the speech file may not be written (the rules above), checked before
// the terminal; gameFiles are the files the game loads and records into.
Result<void> maySpeakInto(const std::string& path, const std::vector<std::string>& gameFiles);
// The speech file opened to append, so that it never waits for a FIFO's
// reader; a new file is private.
Result<Descriptor> openSpeechFile(const std::string& path);
// Writes all of text into a non-blocking descriptor, waiting at most seconds
// for a reader that takes nothing, and not past an ending signal.
Result<void> writeWithin(int fd, std::string_view text, double seconds = stalledWriteSeconds);

// A file read as a stream: a regular file, or with fifoToo a FIFO (a
// recording the player names).
Result<UniqueFile> openForReading(const std::string& path, bool fifoToo);

// Moves a file aside under a name that exists nowhere yet: path + suffix,
// else path.2 + suffix and so on. The new name.
Result<std::string> moveAside(const std::string& path, const std::string& suffix);

// Claims a file for this process alone while the descriptor is held (a lock
// apart from the load's); takenText when another holds it or removed it.
Result<Descriptor> claimFile(const std::string& path, const std::string& takenText);

}  // namespace grulk
