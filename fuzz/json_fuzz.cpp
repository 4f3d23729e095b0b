// libFuzzer target: any bytes as the JSON the board's server and client read.
// A value the reader takes, written again, must read back to the same value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/JsonText.h"

using namespace grulk;

namespace {

std::string written(const JsonValue& value) {
    switch (value.kind) {
        case JsonValue::Kind::null: return "null";
        case JsonValue::Kind::boolean:
        case JsonValue::Kind::number: return value.text;
        case JsonValue::Kind::string: return jsonString(value.text);
        case JsonValue::Kind::array: {
            std::string text = "[";
            for (const JsonValue& item : value.items) text += (text.size() > 1 ? "," : "") + written(item);
            return text + "]";
        }
        case JsonValue::Kind::object: {
            std::string text = "{";
            for (const auto& [name, member] : value.members)
                text += (text.size() > 1 ? "," : "") + jsonString(name) + ":" + written(member);
            return text + "}";
        }
    }
    return {};
}

bool same(const JsonValue& a, const JsonValue& b) {
    if (a.kind != b.kind || a.text != b.text || a.items.size() != b.items.size() ||
        a.members.size() != b.members.size())
        return false;
    for (std::size_t i = 0; i < a.items.size(); ++i)
        if (!same(a.items[i], b.items[i])) return false;
    for (const auto& [name, member] : a.members) {
        const auto other = b.members.find(name);
        if (other == b.members.end() || !same(member, other->second)) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto value = readJson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!value) return 0;
    const auto again = readJson(written(*value));
    if (!again || !same(*value, *again)) std::abort();
    return 0;
}
