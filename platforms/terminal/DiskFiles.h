// The files of the player's disk: the saved games the player names, the
// printout and the files the program keeps. Errors come back as the texts
// the player sees.
#pragma once

#include <cstddef>
#include <string>

#include "console/Platform.h"

namespace grulk {

// At most limit bytes of a regular file, under a shared lock.
FileRead readFileFromDisk(const std::string& name, std::size_t limit);

// Options of a save, for its tests: a call once the new contents are written and on
// disk, before they have a name; and the named temporary file forced.
struct SaveHooks {
    void (*afterWrite)() = nullptr;
    bool noAnonymousFiles = false;
};

// Writes a new file beside the target and renames it over the target only
// when it is complete and on disk, so that a failure leaves the old file.
// Only a regular file, or a new name, is ever replaced.
std::string replaceFileOnDisk(const std::string& name, const std::string& bytes, const SaveHooks& hooks = {});

// Removes a file; the error text, empty on success.
std::string removeFileFromDisk(const std::string& name);

// The files above, for a platform's table.
class DiskFiles : public Files {
public:
    FileRead readFile(const std::string& name, std::size_t limit) override { return readFileFromDisk(name, limit); }
    std::string replaceFile(const std::string& name, const std::string& bytes) override {
        return replaceFileOnDisk(name, bytes);
    }
    std::string removeFile(const std::string& name) override { return removeFileFromDisk(name); }
};

// Puts bytes under a name that must not exist yet, whole or not at all: never
// over another file. The error text, empty on success.
std::string createFileOnDisk(const std::string& name, const std::string& bytes);

// Appends one line to a file; false when it cannot, at once (a FIFO without
// a reader included).
bool appendLineToFile(const std::string& path, const std::string& line);

}  // namespace grulk
