// The API's bodies: one JSON object of strings and whole numbers.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace grulk {

// The object's members, their strings unescaped (numbers as their digits);
// nullopt unless the text is one such object and nothing else.
std::optional<std::map<std::string, std::string>> readJsonObject(const std::string& text);

}  // namespace grulk
