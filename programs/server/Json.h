// The API's bodies: one JSON object of strings and whole numbers.
#pragma once

#include <map>
#include <string>

#include "console/Result.h"

namespace grulk {

// The object's members, their strings unescaped (numbers as their digits,
// at most 20 characters with the sign); a Failure unless the text is one
// such object and nothing else.
Result<std::map<std::string, std::string>> readJsonObject(const std::string& text);

}  // namespace grulk
