/*
 * Reads and replaces whole files by name, turning each errno into a short text for the player. A
 * replacement first resolves links, then checks the target and picks the permission bits, and only
 * then writes a temporary file that is renamed into place. On these writing paths an empty string
 * means success, so each step runs only if the one before returned no text. Reading takes one pass
 * over a single descriptor and reports through the fields of its result.
 */
#include "console/TerminalFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

namespace grulk {

namespace {

constexpr const char* badFileName = "Bad file name";
constexpr const char* fileNotFound = "File not found";
constexpr const char* pathNotFound = "Path not found";
constexpr const char* accessError = "Path/File access error";
constexpr const char* permissionDenied = "Permission denied";
constexpr const char* diskFull = "Disk full";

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

// With loading false, ENOENT always becomes "Path not found", since a save may create the file and
// only its directory can be lacking.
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
    // The bound ends a circle of links; after 40 hops the path reached so far is returned as it
    // is.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
        std::string target(static_cast<std::size_t>(info.st_size) + 1, '\0');
        const ssize_t length = readlink(path.c_str(), target.data(), target.size());
        if (length < 0) return path;
        target.resize(static_cast<std::size_t>(length));
        // A relative target counts from the link's own directory: "saves/a" pointing to "b" gives
        // "saves/b".
        path = target.front() == '/' || path.find('/') == std::string::npos ? target : parentOf(path) + "/" + target;
    }
    return path;
}

// A write may take only part of the text, so the rest is offered again. On false, errno still
// holds the cause for the caller.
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

// The target must be one we may replace: a writable file nobody holds locked.
std::string checkTarget(const std::string& path, mode_t& mode) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        if (errno != ENOENT) return errorText(errno, path, false);
        struct stat parent {};
        if (stat(parentOf(path).c_str(), &parent) != 0) return errorText(errno, path, false);
        if (!S_ISDIR(parent.st_mode) || path.back() == '/') return pathNotFound;
        // umask can only be read by setting it, so the old mask is put back at once. A mask of 022
        // gives a new file mode 0644.
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
        return {};
    }
    // A rename needs write permission on the directory, not on the file, so a read-only file has
    // to be refused here.
    if (S_ISDIR(info.st_mode) || (info.st_mode & 0222) == 0) return accessError;
    const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errorText(errno, path, false);
    // The lock is only a probe: it never waits, and closing the descriptor releases it.
    const bool locked = flock(fd, LOCK_EX | LOCK_NB) != 0;
    close(fd);
    if (locked) return permissionDenied;
    mode = info.st_mode & 07777;
    return {};
}

std::string writeReplacing(const std::string& path, const std::string& text, mode_t mode) {
    const std::string directory = parentOf(path);
    // The temporary file shares the target's directory because rename cannot cross file systems.
    std::string temporary = directory + "/.grulk-save-XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) return errorText(errno, path, false);
    int error = 0;
    // The data must reach the disk before the rename, or a crash could leave the name on an
    // incomplete file. The first failing call stops the chain and supplies errno.
    if (fchmod(fd, mode) != 0 || !writeAll(fd, text) || fsync(fd) != 0) error = errno;
    if (close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) {
        unlink(temporary.c_str());
        return errorText(error, path, false);
    }
    // Syncing the directory makes the rename itself durable. Its result is ignored, as the new
    // file is already in place.
    const int directoryFd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directoryFd >= 0) {
        fsync(directoryFd);
        close(directoryFd);
    }
    return {};
}

}  // namespace

std::string replaceFileOnDisk(const std::string& name, const std::string& bytes) {
    const std::string path = followLinks(name);
    mode_t mode = 0;
    if (std::string error = checkTarget(path, mode); !error.empty()) return error;
    return writeReplacing(path, bytes, mode);
}

FileRead readFileFromDisk(const std::string& name, std::size_t limit) {
    FileRead result;
    // O_NONBLOCK keeps the open from waiting on a FIFO without a writer; the fstat check then
    // refuses whatever is not a regular file.
    const int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        result.error = errorText(errno, name, true);
        return result;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) result.error = accessError;
    else if (flock(fd, LOCK_SH | LOCK_NB) != 0) result.error = permissionDenied;
    char buffer[8192];
    while (result.error.empty() && result.bytes.size() <= limit) {
        // One byte beyond the limit is asked for, to tell a full file from a longer one. With
        // limit 10000 the reads ask for 8192 and then 1809 bytes; a total of 10001 is cut to 10000
        // and marked truncated.
        const std::size_t wanted = std::min(sizeof buffer, limit + 1 - result.bytes.size());
        const ssize_t got = read(fd, buffer, wanted);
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

}  // namespace grulk
