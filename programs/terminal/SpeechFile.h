// The file --speak names (a FIFO read by a speech program, or a plain file):
// each summary of the game appended to it as one line.
#pragma once

#include <string>

#include "console/Result.h"
#include "platforms/terminal/DiskFiles.h"

namespace grulk {

class SpeechFile {
public:
    // Opens the file to append; the reason when it cannot be.
    Result<void> open(const std::string& path);
    bool isOpen() const { return static_cast<bool>(file_); }
    // Appends the line and a line end, never waiting for ever; a failure is
    // kept for failure(), and after one no line waits for the reader.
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
