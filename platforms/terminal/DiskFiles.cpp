#include "platforms/terminal/DiskFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <utility>

#include "console/FileErrors.h"
#include "platforms/terminal/TerminalSignals.h"

namespace grulk {

namespace {

using namespace fileErrors;

constexpr int lockTries = 100;  // every 10 ms: a lock held over a second is another program's
constexpr useconds_t lockRetryMicroseconds = 10000;
constexpr mode_t privateMode = 0600;
constexpr const char* temporaryPrefix = ".grulk-save-";
constexpr std::time_t staleSeconds = 3600;
constexpr std::string_view recordingHeader = "grulk-recording ";

std::string parentOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// ENOENT means a missing file when its directory exists, else a missing path.
const char* missing(const std::string& path, bool fileItselfMayBeMissing) {
    struct stat info {};
    const std::string parent = parentOf(path);
    const bool parentIsDirectory = stat(parent.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    if (parentIsDirectory && fileItselfMayBeMissing && path.back() != '/') return fileNotFound;
    return pathNotFound;
}

const char* errorText(int error, const std::string& path, bool loading) {
    switch (error) {
        case ENOENT: return missing(path, loading);
        case ENOTDIR: return pathNotFound;
        case ENAMETOOLONG:
        case EINVAL:
        case EILSEQ: return badFileName;
        case ETXTBSY:
        case EBUSY:
        case EWOULDBLOCK: return permissionDenied;
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return diskFull;
        default: return accessError;  // EACCES, EPERM, EISDIR, EROFS, ELOOP and the rest
    }
}

// Whether a symbolic link at path may be followed: in a folder that others
// may write, only the player's own links and the folder owner's are.
bool linkMayBeFollowed(const std::string& path, const struct stat& link) {
    struct stat folder {};
    if (stat(parentOf(path).c_str(), &folder) != 0) return false;
    if ((folder.st_mode & (S_IWGRP | S_IWOTH)) == 0) return true;
    return link.st_uid == geteuid() || link.st_uid == folder.st_uid;
}

// Opens a file to write under the link rule: a link that may be followed is,
// anything else that is a link at open time is not (O_NOFOLLOW). -1 with
// errno set (ELOOP for a link not followed) on failure.
int openToWrite(const std::string& path, int flags, mode_t mode = 0) {
    struct stat info {};
    if (lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        if (!linkMayBeFollowed(path, info)) {
            errno = ELOOP;
            return -1;
        }
        return open(path.c_str(), flags | O_CLOEXEC, mode);
    }
    return open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
}

// The file a name stands for, following symbolic links under the link rule,
// so that a save replaces the file a link names rather than the link. Empty
// when a link may not be followed.
std::string followLinks(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
        if (!linkMayBeFollowed(path, info)) return {};
        std::string target(static_cast<std::size_t>(info.st_size) + 1, '\0');
        const ssize_t length = readlink(path.c_str(), target.data(), target.size());
        if (length < 0) return path;
        target.resize(static_cast<std::size_t>(length));
        path = target.front() == '/' || path.find('/') == std::string::npos ? target : parentOf(path) + "/" + target;
    }
    return path;
}

bool writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Waits until fd takes bytes, at most seconds, with the ending signals let
// in; 0, ETIMEDOUT, EINTR for an ending signal, or the errno of the wait.
int waitToWrite(int fd, double seconds) {
    if (pendingSignal() != 0) return EINTR;
    const auto nanoseconds = static_cast<long long>(seconds * 1e9);
    const timespec limit{static_cast<time_t>(nanoseconds / 1000000000), static_cast<long>(nanoseconds % 1000000000)};
    pollfd out{fd, POLLOUT, 0};
    const int ready = ppoll(&out, 1, &limit, &waitMask());
    if (ready > 0) return 0;
    if (ready == 0) return ETIMEDOUT;
    return errno == EINTR && pendingSignal() == 0 ? 0 : errno;
}

// Writes all of text into a descriptor that never blocks (O_NONBLOCK): where
// the reader takes nothing, it waits for it, and gives up once it has taken
// nothing for the given seconds or an ending signal came. 0 or the errno.
int writeBounded(int fd, std::string_view text, double seconds) {
    while (!text.empty()) {
        const ssize_t written = write(fd, text.data(), text.size());
        if (written >= 0) {
            text.remove_prefix(static_cast<std::size_t>(written));
            continue;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return errno;
        if (const int error = waitToWrite(fd, seconds); error != 0) return error;
    }
    return 0;
}

// A failure of writeBounded in words.
std::string writeErrorText(int error) {
    if (error == ETIMEDOUT)
        return "nothing read it for " + std::to_string(static_cast<int>(stalledWriteSeconds)) + " seconds";
    if (error == EINTR) return "given up at a signal";
    return std::strerror(error);
}

// One line for standard error: the file and the system's error.
std::string systemError(const std::string& path, int error) { return path + ": " + writeErrorText(error); }

// Another program may hold a momentary lock on the file; it is never waited
// on for more than a second.
bool lockWithin(int fd, int operation) {
    for (int tries = 0;; ++tries) {
        if (flock(fd, operation | LOCK_NB) == 0) return true;
        if (errno != EWOULDBLOCK || tries == lockTries) return false;
        usleep(lockRetryMicroseconds);
    }
}

// Private whatever the umask.
int makePrivate(int fd) { return fchmod(fd, privateMode) == 0 ? 0 : errno; }

struct Target {
    mode_t mode = 0;
    bool exists = false;
    uid_t owner = 0;
    gid_t group = 0;
};

// The target must be one we may replace: a new name, or a writable regular
// file (a link may name one) that nobody holds locked. A device, a FIFO or
// anything else is never replaced.
Result<Target> checkTarget(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        if (errno != ENOENT) return failure(errorText(errno, path, false));
        struct stat parent {};
        if (stat(parentOf(path).c_str(), &parent) != 0) return failure(errorText(errno, path, false));
        if (!S_ISDIR(parent.st_mode) || path.back() == '/') return failure(pathNotFound);
        const mode_t mask = umask(0);
        umask(mask);
        Target fresh;
        fresh.mode = 0666 & ~mask;
        return fresh;
    }
    if (!S_ISREG(info.st_mode) || (info.st_mode & 0222) == 0) return failure(accessError);
    Descriptor fd(open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) return failure(errorText(errno, path, false));
    if (!lockWithin(fd.get(), LOCK_EX)) return failure(permissionDenied);
    return Target{static_cast<mode_t>(info.st_mode & 07777), true, info.st_uid, info.st_gid};
}

std::string temporaryName(const std::string& directory, unsigned attempt) {
    return directory + "/" + temporaryPrefix + std::to_string(getpid()) + "-" + std::to_string(attempt);
}

// A temporary of ours that a kill left: the player's, older than an hour,
// and its process gone.
bool isStaleTemporary(const std::string& directory, const std::string& name) {
    if (name.rfind(temporaryPrefix, 0) != 0) return false;
    const std::string rest = name.substr(std::strlen(temporaryPrefix));
    const auto dash = rest.find('-');
    if (dash == 0 || dash == std::string::npos || rest.find_first_not_of("0123456789-") != std::string::npos)
        return false;
    struct stat info {};
    if (lstat((directory + "/" + name).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    if (info.st_uid != geteuid() || std::time(nullptr) - info.st_mtime < staleSeconds) return false;
    const long pid = std::strtol(rest.substr(0, dash).c_str(), nullptr, 10);
    return pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

void removeStaleTemporaries(const std::string& directory) {
    DIR* folder = opendir(directory.c_str());
    if (folder == nullptr) return;
    while (const dirent* entry = readdir(folder))
        if (isStaleTemporary(directory, entry->d_name)) unlink((directory + "/" + entry->d_name).c_str());
    closedir(folder);
}

// A file with no name in the target's directory, so that a kill before it is
// complete leaves nothing behind; where the file system cannot make one, a
// named temporary file.
Descriptor openNewFile(const std::string& directory, std::string& temporary, int& error, const SaveHooks& hooks) {
    if (!hooks.noAnonymousFiles) {
        Descriptor fd(open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, privateMode));
        if (fd) return fd;
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            error = errno;
            return fd;
        }
    }
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        const std::string name = temporaryName(directory, attempt);
        Descriptor fd(open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, privateMode));
        if (fd) {
            temporary = name;
            return fd;
        }
        if (errno != EEXIST) break;
    }
    error = errno;
    return Descriptor();
}

// Gives an anonymous file a name, only if the name is free; 0 or the errno.
int linkAnonymous(int fd, const std::string& name) {
    const std::string source = "/proc/self/fd/" + std::to_string(fd);
    return linkat(AT_FDCWD, source.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

// Gives the anonymous file a temporary name beside the target; rename then
// puts it in place (a link cannot replace a name).
int linkUnderTemporaryName(int fd, const std::string& directory, std::string& temporary) {
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        const std::string name = temporaryName(directory, attempt);
        const int error = linkAnonymous(fd, name);
        if (error == 0) temporary = name;
        if (error != EEXIST) return error;
    }
    return EEXIST;
}

void syncFolder(const std::string& directory) {
    Descriptor folder(open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder) fsync(folder.get());
}

// Where the folder takes no new file, the file itself is written over: from
// its start, cut to the new length, on disk. Not atomic, but a save.
Result<void> writeInPlace(const std::string& path, const std::string& text) {
    Descriptor fd(open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) return failure(errorText(errno, path, false));
    if (!lockWithin(fd.get(), LOCK_EX)) return failure(permissionDenied);
    int error = 0;
    if (lseek(fd.get(), 0, SEEK_SET) != 0 || !writeAll(fd.get(), text) ||
        ftruncate(fd.get(), static_cast<off_t>(text.size())) != 0 || fsync(fd.get()) != 0)
        error = errno;
    if (const int closed = fd.close(); error == 0) error = closed;
    if (error != 0) return failure(errorText(error, path, false));
    return {};
}

Result<void> writeReplacing(const std::string& path, const std::string& text, const Target& target,
                            const SaveHooks& hooks) {
    const std::string directory = parentOf(path);
    removeStaleTemporaries(directory);
    std::string temporary;
    int error = 0;
    Descriptor fd = openNewFile(directory, temporary, error, hooks);
    if (!fd) {
        if (target.exists && (error == EACCES || error == EPERM)) return writeInPlace(path, text);
        return failure(errorText(error, path, false));
    }
    const bool anonymous = temporary.empty();
    // The owner and group of the file replaced stay, where the system lets us.
    if (target.exists && fchown(fd.get(), target.owner, target.group) != 0 && errno != EPERM) error = errno;
    if (error == 0 && (fchmod(fd.get(), target.mode) != 0 || !writeAll(fd.get(), text) || fsync(fd.get()) != 0))
        error = errno;
    if (error == 0 && hooks.afterWrite) hooks.afterWrite();
    if (error == 0 && anonymous) error = linkUnderTemporaryName(fd.get(), directory, temporary);
    if (const int closed = fd.close(); error == 0) error = closed;
    if (error == 0 && rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) {
        if (!temporary.empty()) unlink(temporary.c_str());
        return failure(errorText(error, path, false));
    }
    syncFolder(directory);
    return {};
}

bool sameFile(const struct stat& a, const std::optional<std::string>& other) {
    struct stat info {};
    return other && stat(other->c_str(), &info) == 0 && info.st_dev == a.st_dev && info.st_ino == a.st_ino;
}

// Why the player's earlier file at path (info) may not be replaced by one
// holding bytes the game read: another user's file never is, and one that
// others may read only when a new private file can take its place.
Result<void> whyNotReplaced(const std::string& path, const struct stat& info) {
    if (info.st_uid != geteuid()) return failure("it is another user's file");
    const bool newFileFits = access(parentOf(path).c_str(), W_OK | X_OK) == 0;
    if ((info.st_mode & (S_IRGRP | S_IROTH)) != 0 && !newFileFits)
        return failure("others may read it, and its folder takes no new private file");
    return {};
}

// A new private file put in the place of path, whole at once.
Result<Descriptor> newPrivateFileOver(const std::string& path) {
    const std::string directory = parentOf(path);
    std::string temporary;
    int error = 0;
    Descriptor fd = openNewFile(directory, temporary, error, {});
    if (!fd) return failure(std::strerror(error));
    if (temporary.empty()) error = linkUnderTemporaryName(fd.get(), directory, temporary);
    if (error == 0 && (fchmod(fd.get(), privateMode) != 0 || rename(temporary.c_str(), path.c_str()) != 0))
        error = errno;
    if (error != 0) {
        if (!temporary.empty()) unlink(temporary.c_str());
        return failure(std::strerror(error));
    }
    // Non-blocking like the descriptor it replaces; a regular file never waits.
    fcntl(fd.get(), F_SETFL, O_WRONLY | O_NONBLOCK);
    return fd;
}

}  // namespace

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = other.release();
    }
    return *this;
}

Descriptor::~Descriptor() { close(); }

int Descriptor::release() { return std::exchange(fd_, -1); }

int Descriptor::close() {
    if (fd_ < 0) return 0;
    const int fd = release();
    return ::close(fd) == 0 ? 0 : errno;
}

Result<void> replaceFileOnDisk(const std::string& name, const std::string& bytes, const SaveHooks& hooks) {
    const std::string path = followLinks(name);
    if (path.empty()) return failure(accessError);
    const Result<Target> target = checkTarget(path);
    if (!target) return failure(target.error());
    return writeReplacing(path, bytes, *target, hooks);
}

Result<void> replacePrivateFileOnDisk(const std::string& name, const std::string& bytes) {
    const std::string path = followLinks(name);
    if (path.empty()) return failure(accessError);
    Result<Target> target = checkTarget(path);
    if (!target) return failure(target.error());
    if (target->exists && target->owner != geteuid()) return failure(permissionDenied);
    target->mode = privateMode;
    return writeReplacing(path, bytes, *target, {});
}

Result<FileBytes> readFileFromDisk(const std::string& name, std::size_t limit) {
    Descriptor fd(open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd) return failure(errorText(errno, name, true));
    struct stat info {};
    if (fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return failure(accessError);
    if (!lockWithin(fd.get(), LOCK_SH)) return failure(permissionDenied);
    FileBytes file;
    char buffer[8192];
    while (file.bytes.size() <= limit) {
        // Whole buffers: some files (in /proc) refuse reads of odd sizes.
        const ssize_t got = read(fd.get(), buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return failure(errorText(errno, name, true));
        file.bytes.append(buffer, static_cast<std::size_t>(got));
    }
    if (file.bytes.size() > limit) {
        file.bytes.resize(limit);
        file.truncated = true;
    }
    return file;
}

Result<void> removeFileFromDisk(const std::string& name) {
    if (unlink(name.c_str()) != 0) return failure(errorText(errno, name, true));
    return {};
}

Result<void> createFileOnDisk(const std::string& name, const std::string& bytes) {
    const std::string directory = parentOf(name);
    std::string temporary;
    int error = 0;
    Descriptor fd = openNewFile(directory, temporary, error, {});
    if (!fd) return failure(errorText(error, name, false));
    if ((error = makePrivate(fd.get())) == 0 && (!writeAll(fd.get(), bytes) || fsync(fd.get()) != 0)) error = errno;
    // A link makes the name only if it is free.
    if (error == 0 && temporary.empty()) error = linkAnonymous(fd.get(), name);
    else if (error == 0 && link(temporary.c_str(), name.c_str()) != 0) error = errno;
    fd.close();
    if (!temporary.empty()) unlink(temporary.c_str());
    if (error != 0) return failure(errorText(error, name, false));
    return {};
}

Result<void> appendLineToFile(const std::string& path, const std::string& line) {
    // Without O_NONBLOCK, a FIFO that nobody reads would hold the game in
    // open(), and one whose reader takes nothing in write().
    Descriptor fd(openToWrite(path, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK, 0666));
    if (!fd) return failure(errno == ELOOP ? accessError : deviceFault);
    const int error = writeBounded(fd.get(), line + "\n", stalledWriteSeconds);
    const int closed = fd.close();
    if (error == ETIMEDOUT) return failure(deviceTimeout);
    if (error != 0 || closed != 0) return failure(deviceFault);
    return {};
}

// A stream's writes, made here so that the first error is kept with its
// errno: a stream's error flag alone says only that something failed.
struct StreamFile::Written {
    Descriptor fd;
    int error = 0;

    // After the first failure nothing more is tried: a reader that stalled
    // holds the game once, for stalledWriteSeconds at most.
    static ssize_t write(void* cookie, const char* bytes, std::size_t size) {
        auto& self = *static_cast<Written*>(cookie);
        if (self.error == 0)
            self.error = writeBounded(self.fd.get(), std::string_view(bytes, size), stalledWriteSeconds);
        if (self.error == 0) return static_cast<ssize_t>(size);
        errno = self.error;
        return -1;
    }
    static int close(void* cookie) {
        auto& self = *static_cast<Written*>(cookie);
        const int error = self.fd.close();
        if (error == 0) return 0;
        if (self.error == 0) self.error = error;
        errno = error;
        return -1;
    }
};

StreamFile::StreamFile(std::string path, Descriptor fd, bool created, bool replace)
    : path_(std::move(path)), written_(new Written{std::move(fd)}), created_(created), replace_(replace) {
    // The stream is made here, not in the list above: it is declared before written_.
    cookie_io_functions_t functions{};
    functions.write = &Written::write;
    functions.close = &Written::close;
    stream_.reset(fopencookie(written_.get(), "w", functions));
    if (!stream_) error_ = errno != 0 ? errno : ENOMEM;
}

StreamFile::StreamFile(StreamFile&&) noexcept = default;
StreamFile& StreamFile::operator=(StreamFile&&) noexcept = default;

StreamFile::~StreamFile() {
    if (!stream_) return;
    std::fclose(stream_.release());
    if (!begun_ && created_) unlink(path_.c_str());
}

namespace {

// The rules for a recording, on the file as it is opened (fd, info): why it
// is refused, else whether it is an earlier recording to be replaced.
Result<bool> recordingReplaces(const std::string& path, int fd, const struct stat& info, bool created,
                               const std::optional<std::string>& loadPath) {
    if (sameFile(info, loadPath)) return failure("it is the saved game the game loads");
    if (S_ISREG(info.st_mode) && !created) {
        char start[16] = {};
        const ssize_t got = pread(fd, start, recordingHeader.size(), 0);
        const bool isRecording = got == static_cast<ssize_t>(recordingHeader.size()) &&
                                 std::string_view(start, recordingHeader.size()) == recordingHeader;
        if (!isRecording && info.st_size != 0) return failure("it exists and is not a recording");
        if (const auto why = whyNotReplaced(followLinks(path), info); !why.ok()) return failure(why.error());
        return true;
    }
    if (S_ISCHR(info.st_mode) && isatty(fd)) return failure("it is a terminal");
    if (!S_ISREG(info.st_mode) && !S_ISFIFO(info.st_mode) && !S_ISCHR(info.st_mode))
        return failure("it is not a file, a FIFO or a device");
    return false;
}

std::string recordingRefused(const std::string& path, const std::string& why) {
    return "will not record into " + path + ": " + why;
}

}  // namespace

Result<void> mayRecordInto(const std::string& path, const std::optional<std::string>& loadPath) {
    // Another user's link in a shared folder, even one that names nothing yet.
    if (struct stat link{}; lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode) && !linkMayBeFollowed(path, link))
        return failure(recordingRefused(path, "it is a link of another user's in a folder that others may write"));
    struct stat before {};
    if (stat(path.c_str(), &before) != 0) return {};  // a new name, or a failure that opening tells
    if (!S_ISREG(before.st_mode) && !S_ISFIFO(before.st_mode) && !S_ISCHR(before.st_mode))
        return failure(recordingRefused(path, "it is not a file, a FIFO or a device"));
    if (S_ISREG(before.st_mode) && before.st_uid != geteuid())
        return failure(recordingRefused(path, "it is another user's file"));
    if (S_ISFIFO(before.st_mode)) {
        // Not opened here: its reader would see a writer come and go.
        if (sameFile(before, loadPath)) return failure(recordingRefused(path, "it is the saved game the game loads"));
        return {};
    }
    // Opened to look at: a regular file read, a device to see if it is a terminal.
    const Descriptor fd(openToWrite(path, (S_ISREG(before.st_mode) ? O_RDONLY : O_WRONLY) | O_NONBLOCK | O_NOCTTY));
    struct stat info {};
    if (!fd || fstat(fd.get(), &info) != 0) return {};  // the opening tells the failure
    if (const auto rule = recordingReplaces(path, fd.get(), info, false, loadPath); !rule)
        return failure(recordingRefused(path, rule.error()));
    return {};
}

Result<StreamFile> StreamFile::openRecording(const std::string& path, const std::optional<std::string>& loadPath) {
    const auto failed = [&](int error) { return failure("cannot record into " + path + ": " + std::strerror(error)); };
    struct stat before {};
    const bool created = stat(path.c_str(), &before) != 0;
    // A name that cannot be looked up (a file where a folder should be, a
    // folder we may not search) is the system's failure, not a refusal.
    if (created && errno != ENOENT) return failed(errno);
    Descriptor fd;
    if (created) {
        fd = Descriptor(openToWrite(path, O_WRONLY | O_CREAT | O_EXCL | O_NONBLOCK, privateMode));
    } else {
        // A regular file is read too, to see that it is a recording; a FIFO
        // opened to write fails at once when nobody reads it.
        fd = Descriptor(openToWrite(path, (S_ISREG(before.st_mode) ? O_RDWR : O_WRONLY) | O_NONBLOCK));
    }
    if (!fd) {
        if (errno == ENXIO && S_ISFIFO(before.st_mode))
            return failure("cannot record into " + path + ": nobody reads the FIFO");
        return failed(errno);
    }
    struct stat info {};
    if (fstat(fd.get(), &info) != 0) return failed(errno);
    if (created && makePrivate(fd.get()) != 0) return failed(errno);
    // The rules again, on what was opened: the name may have changed since mayRecordInto.
    if (S_ISREG(info.st_mode) && info.st_uid != geteuid())
        return failure(recordingRefused(path, "it is another user's file"));
    const auto replace = recordingReplaces(path, fd.get(), info, created, loadPath);
    if (!replace) return failure(recordingRefused(path, replace.error()));
    // The descriptor stays non-blocking: a reader that stops cannot hold the game.
    StreamFile file(path, std::move(fd), created, *replace);
    if (!file.stream_) return failed(file.error_);
    return file;
}

void StreamFile::begin() {
    if (begun_) return;
    begun_ = true;
    if (!replace_) return;
    // The earlier recording is replaced by a new private file, so that no
    // other name or open descriptor of the old one sees what this game reads.
    const std::string target = followLinks(path_);
    auto fresh = newPrivateFileOver(target);
    if (fresh.ok()) {
        written_->fd = std::move(*fresh);
        return;
    }
    // A folder that takes no new file: the old one, private, is emptied.
    if (ftruncate(written_->fd.get(), 0) != 0 || fchmod(written_->fd.get(), privateMode) != 0) error_ = errno;
}

Result<void> StreamFile::finish() {
    if (!stream_) return {};
    begin();
    const bool flushed = std::fflush(stream_.get()) == 0 && !std::ferror(stream_.get());
    const bool closed = std::fclose(stream_.release()) == 0;
    // The first error met, with its own errno.
    int error = error_ != 0 ? error_ : written_->error;
    if (error == 0 && (!flushed || !closed)) error = EIO;
    if (error != 0) return failure(systemError(path_, error));
    return {};
}

Result<void> maySpeakInto(const std::string& path, const std::vector<std::string>& gameFiles) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return {};  // a new file, or a failure that opening tells
    for (const std::string& other : gameFiles)
        if (sameFile(info, other)) return failure("it is a file the game reads or records into (" + other + ")");
    if (S_ISREG(info.st_mode) && info.st_uid != geteuid()) return failure("it is another user's file");
    if (S_ISCHR(info.st_mode)) {
        const Descriptor fd(open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (fd && isatty(fd.get())) return failure("it is a terminal");
    }
    return {};
}

Result<Descriptor> openSpeechFile(const std::string& path) {
    Descriptor fd(openToWrite(path, O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NONBLOCK | O_NOCTTY, privateMode));
    if (fd && makePrivate(fd.get()) != 0) fd.close();
    else if (!fd && errno == EEXIST) fd = Descriptor(openToWrite(path, O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY));
    if (!fd) {
        return failure(errno == ENXIO   ? "no program reads it"
                       : errno == ELOOP ? "it is a link of another user's in a folder that others may write"
                                        : std::strerror(errno));
    }
    // What was checked by name is what was opened: never another's file or a terminal.
    struct stat info {};
    if (fstat(fd.get(), &info) != 0) return failure(std::strerror(errno));
    if ((S_ISREG(info.st_mode) && info.st_uid != geteuid()) || isatty(fd.get()))
        return failure("it changed while it was opened");
    return fd;
}

Result<void> writeWithin(int fd, std::string_view text, double seconds) {
    if (const int error = writeBounded(fd, text, seconds); error != 0) return failure(writeErrorText(error));
    return {};
}

Result<UniqueFile> openForReading(const std::string& path, bool fifoToo) {
    Descriptor fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (!fd || fstat(fd.get(), &info) != 0) return failure(systemError(path, errno));
    if (!S_ISREG(info.st_mode) && !(fifoToo && S_ISFIFO(info.st_mode)))
        return failure(path + (fifoToo ? ": not a file" : ": not a regular file"));
    // A FIFO the player named is read as it comes; a regular file never waits.
    const int flags = fcntl(fd.get(), F_GETFL);
    UniqueFile stream;
    if (flags >= 0 && fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) == 0) stream.reset(fdopen(fd.get(), "r"));
    if (!stream) return failure(systemError(path, errno));
    fd.release();
    return stream;
}

Result<std::string> moveAside(const std::string& path, const std::string& suffix) {
    for (int number = 1; number < 1000; ++number) {
        std::string aside = path;
        if (number > 1) aside += '.' + std::to_string(number);
        aside += suffix;
        if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return aside;
        if (errno == EEXIST) continue;
        if (errno != EINVAL && errno != ENOSYS) return failure(systemError(path, errno));
        // A file system without renameat2's flags: a link takes only a free name.
        if (link(path.c_str(), aside.c_str()) == 0) {
            if (unlink(path.c_str()) != 0) return failure(systemError(path, errno));
            return aside;
        }
        if (errno != EEXIST) return failure(systemError(path, errno));
    }
    return failure(path + ": no free name to move it aside");
}

Result<Descriptor> claimFile(const std::string& path, const std::string& takenText) {
    Descriptor fd(open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) return failure(errno == ENOENT ? takenText : systemError(path, errno));
    // An open file description's lock, apart from the shared flock a load takes.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fcntl(fd.get(), F_OFD_SETLK, &lock) != 0)
        return failure(errno == EAGAIN || errno == EACCES ? takenText : systemError(path, errno));
    // Claimed and removed by another before the lock: gone from its folder.
    struct stat info {};
    if (fstat(fd.get(), &info) != 0 || info.st_nlink == 0) return failure(takenText);
    return fd;
}

}  // namespace grulk
