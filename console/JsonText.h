// Text as a JSON string, for what the program hands a page or a player.
#pragma once

#include <string>
#include <string_view>

namespace grulk {

// The text in double quotes, with quotes, backslashes and control
// characters escaped; other bytes (UTF-8) as they are.
std::string jsonString(std::string_view text);

}  // namespace grulk
