// The games saved when the terminal hung up, kept in the state folder.
#pragma once

#include <optional>
#include <string>

namespace grulk {

// Saves the game in play under a new name in the state folder, never over
// another file. The file's path, or the error in errorText.
std::string saveAtHangUp(const std::string& savedText, std::string& errorText);
// The newest game saved at a hang-up.
std::optional<std::string> newestHangUpSave();

}  // namespace grulk
