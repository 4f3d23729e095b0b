// A read JSON value written back as compact JSON, its strings as jsonString
// writes them and an object's members in name order: what the reader's tests
// expect and what its fuzz target reads again.
#pragma once

#include <string>

#include "console/JsonText.h"

namespace grulk {

inline std::string compactJson(const JsonValue& value) {
    switch (value.kind) {
        case JsonValue::Kind::null: return "null";
        case JsonValue::Kind::boolean:
        case JsonValue::Kind::number: return value.text;
        case JsonValue::Kind::string: return jsonString(value.text);
        case JsonValue::Kind::array: {
            std::string out = "[";
            for (const JsonValue& item : value.items) out += (out.size() > 1 ? "," : "") + compactJson(item);
            return out + "]";
        }
        case JsonValue::Kind::object: {
            std::string out = "{";
            for (const auto& [name, member] : value.members)
                out += (out.size() > 1 ? "," : "") + jsonString(name) + ":" + compactJson(member);
            return out + "}";
        }
    }
    return "?";
}

}  // namespace grulk
