/*
 * Appends lines of text to a file or FIFO and keeps its failures to itself until asked. open()
 * comes first; without a descriptor say() does nothing. say() returns no result but counts the
 * lines it lost, and failure() turns that count and the first error into one message.
 */
#include "app/SpeechFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace grulk {

int openSpeechFile(const std::string& path, std::string& error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0600);
    // ENXIO is what a non-blocking open for writing gives on a FIFO that nobody has open for
    // reading.
    if (fd < 0) error = errno == ENXIO ? "no program reads it" : std::strerror(errno);
    return fd;
}

SpeechFile::~SpeechFile() {
    if (fd_ >= 0) ::close(fd_);
}

bool SpeechFile::open(const std::string& path, std::string& error) {
    path_ = path;
    fd_ = openSpeechFile(path, error);
    return fd_ >= 0;
}

void SpeechFile::say(const std::string& line) {
    if (fd_ < 0) return;
    const std::string bytes = line + "\n";
    std::size_t done = 0;
    // A write may take only part of the bytes, so the loop goes on from where it stopped; an
    // interrupted call is simply repeated.
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) continue;
        // The descriptor does not block, so a full FIFO ends up here as an error and the game does
        // not wait for its reader.
        if (written <= 0) {
            // Only the first loss sets the error text; later ones just raise the count.
            if (lost_++ == 0) firstError_ = written < 0 ? std::strerror(errno) : "nothing written";
            return;
        }
        done += static_cast<std::size_t>(written);
    }
}

std::string SpeechFile::failure() const {
    if (lost_ == 0) return {};
    return std::to_string(lost_) + (lost_ == 1 ? " line" : " lines") + " could not be said into " + path_ + ": " +
           firstError_;
}

}  // namespace grulk
