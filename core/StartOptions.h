// How a game starts: its seed, and the saved game it starts with.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace grulk {

struct StartOptions {
    std::uint32_t seed = 0;
    std::optional<std::string> load;  // a saved game to start with
    bool removeAfterLoad = false;     // a hang-up save, used once
};

// A seed as it is written on the command line and in a recording: a whole
// number 0 to 4294967295 in decimal digits, leading zeros allowed.
inline std::optional<std::uint32_t> seedNamed(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > 4294967295ULL) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace grulk
