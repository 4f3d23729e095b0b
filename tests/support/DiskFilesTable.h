// The file door as a platform's table of files, for the tests that run the
// game's saves and loads against the real disk.
#pragma once

#include <cstddef>
#include <string>

#include "console/Platform.h"
#include "platforms/terminal/DiskFiles.h"

namespace grulk {

class DiskFiles : public Files {
public:
    Result<FileBytes> readFile(const std::string& name, std::size_t limit) override {
        return readFileFromDisk(name, limit);
    }
    Result<void> replaceFile(const std::string& name, const std::string& bytes) override {
        return replaceFileOnDisk(name, bytes);
    }
    Result<void> removeFile(const std::string& name) override { return removeFileFromDisk(name); }
};

}  // namespace grulk
