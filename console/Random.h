// The game's generator: std::mt19937 seeded with a 32-bit number; each draw is
// the top 24 bits of the next output times 2^-24, so every draw is exact in
// single precision and below 1. Any program can reproduce a game's draws.
#pragma once

#include <cstdint>
#include <random>

namespace grulk {

class GameRandom {
public:
    explicit GameRandom(std::uint32_t value = 0) : engine_(value) {}
    void seed(std::uint32_t value) { engine_.seed(value); }
    float next() { return static_cast<float>(engine_() >> 8) * (1.0f / 16777216.0f); }

private:
    std::mt19937 engine_;
};

}  // namespace grulk
