/*
 * Reads a request body into a map from member name to text. readJson does the parsing; this code
 * then takes only an object whose members are strings or whole numbers, and the first member of
 * another kind fails the whole body.
 */
#include "programs/server/Json.h"

#include <cstddef>
#include <utility>

#include "console/JsonText.h"

namespace grulk {

namespace {

// Enough for -9223372036854775808, the lowest 64-bit number, sign included.
constexpr std::size_t maxNumberCharacters = 20;

// Judged by spelling, not value: 1e3 and 1.0 are refused although both are whole.
bool isFlat(const JsonValue& value) {
    if (value.kind == JsonValue::Kind::string) return true;
    return value.kind == JsonValue::Kind::number && value.text.size() <= maxNumberCharacters &&
           value.text.find_first_of(".eE") == std::string::npos;
}

}  // namespace

Result<std::map<std::string, std::string>> readJsonObject(const std::string& text) {
    auto value = readJson(text);
    if (!value) return Failure{value.error()};
    if (value->kind != JsonValue::Kind::object) return failure("the body is not a JSON object");
    std::map<std::string, std::string> members;
    for (auto& [name, member] : value->members) {
        if (!isFlat(member))
            return failure("the member " + jsonString(name) + " is neither a string nor a whole number");
        // The text is moved out of the parsed value, and emplace would leave an earlier member of
        // the same name in place.
        members.emplace(name, std::move(member.text));
    }
    return members;
}

}  // namespace grulk
