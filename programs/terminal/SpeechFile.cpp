#include "programs/terminal/SpeechFile.h"

#include <cstring>

#include "platforms/terminal/DiskFiles.h"

namespace grulk {

bool SpeechFile::open(const std::string& path, std::string& error) {
    path_ = path;
    file_ = openToAppend(path, error);
    return static_cast<bool>(file_);
}

void SpeechFile::say(const std::string& line) {
    if (!file_) return;
    if (const int error = writeWithoutWaiting(file_.get(), line + "\n"); error != 0 && lost_++ == 0)
        firstError_ = std::strerror(error);
}

std::string SpeechFile::failure() const {
    if (lost_ == 0) return {};
    return std::to_string(lost_) + (lost_ == 1 ? " line" : " lines") + " could not be said into " + path_ + ": " +
           firstError_;
}

}  // namespace grulk
