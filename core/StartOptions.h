// How a game starts: its seed, and the saved game it starts with.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace grulk {

struct StartOptions {
    std::uint32_t seed = 0;
    std::optional<std::string> load;  // a saved game to start with
    bool removeAfterLoad = false;     // a hang-up save, used once
};

}  // namespace grulk
