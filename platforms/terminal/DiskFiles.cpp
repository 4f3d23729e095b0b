#include "platforms/terminal/DiskFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>

#include "console/FileErrors.h"

namespace grulk {

namespace {

using namespace fileErrors;

constexpr int lockTries = 100;  // every 10 ms: a lock held over a second is another game's save
constexpr useconds_t lockRetryMicroseconds = 10000;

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
        default: return accessError;  // EACCES, EPERM, EISDIR, EROFS and the rest
    }
}

// The file a name stands for, following symbolic links, so that a save
// replaces the file a link names rather than the link.
std::string followLinks(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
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

// Another game may hold a momentary lock on the file while it checks it.
bool lockWithin(int fd, int operation) {
    for (int tries = 0;; ++tries) {
        if (flock(fd, operation | LOCK_NB) == 0) return true;
        if (errno != EWOULDBLOCK || tries == lockTries) return false;
        usleep(lockRetryMicroseconds);
    }
}

struct Target {
    mode_t mode = 0;
    bool exists = false;
    uid_t owner = 0;
    gid_t group = 0;
};

// The target must be one we may replace: a new name, or a writable regular
// file (a link may name one) that nobody holds locked. A device, a FIFO or
// anything else is never replaced.
std::string checkTarget(const std::string& path, Target& target) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        if (errno != ENOENT) return errorText(errno, path, false);
        struct stat parent {};
        if (stat(parentOf(path).c_str(), &parent) != 0) return errorText(errno, path, false);
        if (!S_ISDIR(parent.st_mode) || path.back() == '/') return pathNotFound;
        const mode_t mask = umask(0);
        umask(mask);
        target.mode = 0666 & ~mask;
        return {};
    }
    if (!S_ISREG(info.st_mode) || (info.st_mode & 0222) == 0) return accessError;
    const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errorText(errno, path, false);
    const bool locked = !lockWithin(fd, LOCK_EX);
    close(fd);
    if (locked) return permissionDenied;
    target = {static_cast<mode_t>(info.st_mode & 07777), true, info.st_uid, info.st_gid};
    return {};
}

// A file with no name in the target's directory, so that a kill before it is
// complete leaves nothing behind; where the file system cannot make one, a
// named temporary file.
int openNewFile(const std::string& directory, std::string& temporary, int& error, const SaveHooks& hooks) {
    if (!hooks.noAnonymousFiles) {
        const int fd = open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (fd >= 0) return fd;
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            error = errno;
            return -1;
        }
    }
    temporary = directory + "/.grulk-save-XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        error = errno;
        temporary.clear();
    }
    return fd;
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
        const std::string name = directory + "/.grulk-save-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
        const int error = linkAnonymous(fd, name);
        if (error == 0) temporary = name;
        if (error != EEXIST) return error;
    }
    return EEXIST;
}

std::string writeReplacing(const std::string& path, const std::string& text, const Target& target,
                           const SaveHooks& hooks) {
    const std::string directory = parentOf(path);
    std::string temporary;
    int error = 0;
    const int fd = openNewFile(directory, temporary, error, hooks);
    if (fd < 0) return errorText(error, path, false);
    const bool anonymous = temporary.empty();
    // The owner and group of the file replaced stay, where the system lets us.
    if (target.exists && fchown(fd, target.owner, target.group) != 0 && errno != EPERM) error = errno;
    if (error == 0 && (fchmod(fd, target.mode) != 0 || !writeAll(fd, text) || fsync(fd) != 0)) error = errno;
    if (error == 0 && hooks.afterWrite) hooks.afterWrite();
    if (error == 0 && anonymous) error = linkUnderTemporaryName(fd, directory, temporary);
    if (close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) {
        if (!temporary.empty()) unlink(temporary.c_str());
        return errorText(error, path, false);
    }
    const int directoryFd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directoryFd >= 0) {
        fsync(directoryFd);
        close(directoryFd);
    }
    return {};
}

}  // namespace

std::string replaceFileOnDisk(const std::string& name, const std::string& bytes, const SaveHooks& hooks) {
    const std::string path = followLinks(name);
    Target target;
    if (std::string error = checkTarget(path, target); !error.empty()) return error;
    return writeReplacing(path, bytes, target, hooks);
}

FileRead readFileFromDisk(const std::string& name, std::size_t limit) {
    FileRead result;
    const int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        result.error = errorText(errno, name, true);
        return result;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) result.error = accessError;
    else if (!lockWithin(fd, LOCK_SH)) result.error = permissionDenied;
    char buffer[8192];
    while (result.error.empty() && result.bytes.size() <= limit) {
        // Whole buffers: some files (in /proc) refuse reads of odd sizes.
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) result.error = errorText(errno, name, true);
        else result.bytes.append(buffer, static_cast<std::size_t>(got));
    }
    close(fd);
    if (result.bytes.size() > limit) {
        result.bytes.resize(limit);
        result.truncated = true;
    }
    return result;
}

std::string removeFileFromDisk(const std::string& name) {
    if (unlink(name.c_str()) != 0) return errorText(errno, name, true);
    return {};
}

std::string createFileOnDisk(const std::string& name, const std::string& bytes) {
    const std::string directory = parentOf(name);
    std::string temporary;
    int error = 0;
    const int fd = openNewFile(directory, temporary, error, {});
    if (fd < 0) return errorText(error, name, false);
    const mode_t mask = umask(0);
    umask(mask);
    if (fchmod(fd, 0666 & ~mask) != 0 || !writeAll(fd, bytes) || fsync(fd) != 0) error = errno;
    // A link makes the name only if it is free.
    if (error == 0 && temporary.empty()) error = linkAnonymous(fd, name);
    else if (error == 0 && link(temporary.c_str(), name.c_str()) != 0) error = errno;
    close(fd);
    if (!temporary.empty()) unlink(temporary.c_str());
    return error == 0 ? std::string() : errorText(error, name, false);
}

bool appendLineToFile(const std::string& path, const std::string& line) {
    // Without O_NONBLOCK, a FIFO that nobody reads would hold the game in open().
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    const int flags = fcntl(fd, F_GETFL);
    bool written = flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 && writeAll(fd, line + "\n");
    if (close(fd) != 0) written = false;
    return written;
}

}  // namespace grulk
