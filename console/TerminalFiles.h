// The terminal's file system: the saved games the player names. Errors come
// back as the texts the player sees.
#pragma once

#include <cstddef>
#include <string>

#include "console/Platform.h"

namespace grulk {

// At most limit bytes of a regular file, under a shared lock.
FileRead readFileFromDisk(const std::string& name, std::size_t limit);

// Writes a new file beside the target and renames it over the target only
// when it is complete and on disk, so that a failure leaves the old file.
std::string replaceFileOnDisk(const std::string& name, const std::string& bytes);

}  // namespace grulk
