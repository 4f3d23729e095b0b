// libFuzzer target: any bytes as the JSON the board's server and client read.
// A value the reader takes, written again, must read back to the same value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/JsonText.h"
#include "support/CompactJson.h"

using namespace grulk;

namespace {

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
    const auto again = readJson(compactJson(*value));
    if (!again || !same(*value, *again)) std::abort();
    return 0;
}
