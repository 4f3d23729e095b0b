// The file --speak names (a FIFO read by a speech program, or a plain file):
// each summary of the game appended to it as one line.
#pragma once

#include <string>

#include "platforms/terminal/DiskFiles.h"

namespace grulk {

class SpeechFile {
public:
    // False, with the reason in error, when the file cannot be opened.
    bool open(const std::string& path, std::string& error);
    bool isOpen() const { return static_cast<bool>(file_); }
    // Appends the line and a line end, never waiting; a failure is kept for failure().
    void say(const std::string& line);
    // One line on the lines that could not be written, empty when none.
    std::string failure() const;

private:
    Descriptor file_;
    std::string path_;
    int lost_ = 0;
    std::string firstError_;
};

}  // namespace grulk
