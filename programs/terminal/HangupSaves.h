// The games saved when the terminal hung up, kept in the state folder.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace grulk {

// Saves the game in play under a new name in the state folder, never over
// another file. The file's path, or the error in errorText.
std::string saveAtHangUp(const std::string& savedText, std::string& errorText);
// The games saved at a hang-up, newest first.
std::vector<std::string> hangUpSaves();
// The newest game saved at a hang-up that loads; each damaged one met on the
// way is moved aside under a free name (NAME.damaged, else NAME.2.damaged...),
// never deleted nor put over another file, and its new name added to damaged.
std::optional<std::string> newestLoadableHangUpSave(std::vector<std::string>& damaged);

}  // namespace grulk
