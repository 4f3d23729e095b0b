// The file --speak names (a FIFO read by a speech program, or a plain file):
// each summary of the game appended to it as one line.
#pragma once

#include <string>

namespace grulk {

// Opens the file to append to, created 0600 when new, never waiting for a
// FIFO's reader; the descriptor, or -1 with the reason in error.
int openSpeechFile(const std::string& path, std::string& error);

class SpeechFile {
public:
    SpeechFile() = default;
    SpeechFile(const SpeechFile&) = delete;
    SpeechFile& operator=(const SpeechFile&) = delete;
    ~SpeechFile();

    // False, with the reason in error, when the file cannot be opened.
    bool open(const std::string& path, std::string& error);
    bool isOpen() const { return fd_ >= 0; }
    // Appends the line and a line end; a failure is kept for failure().
    void say(const std::string& line);
    // One line on the lines that could not be written, empty when none.
    std::string failure() const;

private:
    int fd_ = -1;
    std::string path_;
    int lost_ = 0;
    std::string firstError_;
};

}  // namespace grulk
