/*
 * Appends lines to the speech file and counts those that fail, so that the game goes on and the
 * loss is told later.
 */
#include "programs/terminal/SpeechFile.h"

#include <utility>

#include "platforms/terminal/DiskFiles.h"

namespace grulk {

Result<void> SpeechFile::open(const std::string& path) {
    path_ = path;
    auto opened = openSpeechFile(path);
    if (!opened) return Failure{opened.error()};
    file_ = std::move(*opened);
    return {};
}

void SpeechFile::say(const std::string& line) {
    if (!file_) return;
    const auto written = writeWithin(file_.get(), line + "\n", lost_ == 0 ? stalledWriteSeconds : 0);
    // lost_ rises only when a write fails and is never reset; the first error's text is the one
    // kept.
    if (!written && lost_++ == 0) firstError_ = written.error();
}

std::string SpeechFile::failure() const {
    if (lost_ == 0) return {};
    return std::to_string(lost_) + (lost_ == 1 ? " line" : " lines") + " could not be said into " + path_ + ": " +
           firstError_;
}

}  // namespace grulk
