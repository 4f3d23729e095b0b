// JSON text: a string written for what the program hands a page or a player,
// and one JSON value read back from what a program is handed.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/Result.h"

namespace grulk {

// The text in double quotes, with quotes, backslashes and control
// characters escaped; other bytes (UTF-8) as they are.
std::string jsonString(std::string_view text);

// A value read from JSON text.
struct JsonValue {
    enum class Kind { null, boolean, number, string, array, object } kind = Kind::null;
    std::string text;  // a string's (unescaped), a number's as written, "true" or "false"
    std::vector<JsonValue> items;
    std::map<std::string, JsonValue> members;

    // A member, or a null value when there is none.
    const JsonValue& operator[](const std::string& name) const;
    std::optional<long long> whole() const;
};

// The most readJson takes: a value at most this many levels inside the
// outermost one, and a text of at most this many bytes.
inline constexpr int maxJsonDepth = 32;
inline constexpr std::size_t maxJsonBytes = 4 * 1024 * 1024;

// The text as one JSON value, blanks around it allowed, else a Failure that
// says what is wrong and at which byte. Strings hold only the escapes JSON
// has (a \u surrogate only as a pair, which becomes the character's UTF-8)
// and no raw control character; other bytes are kept as they are. An object
// names each member once. A number's digits may start with zeros.
Result<JsonValue> readJson(std::string_view text);

}  // namespace grulk
