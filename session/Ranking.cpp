/*
 * Orders games for lists in two matching ways: ranksBefore compares two of them directly, and
 * rankKey writes score, level and total as 24 hex digits that sort alike.
 */
#include "session/Ranking.h"

#include <cstdio>
#include <cstring>
#include <tuple>

namespace grulk {

namespace {

// A float's bits turned so that unsigned order is numeric order.
std::uint32_t ordered(float value) {
    if (value == 0) value = 0;  // -0 and 0 tie
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return (bits & 0x80000000U) != 0 ? ~bits : bits | 0x80000000U;
}

}  // namespace

bool ranksBefore(const RankedGame& a, const RankedGame& b) {
    // Arrival counts only when all three numbers are equal, and there the smaller value wins.
    if (std::tie(a.score, a.level, a.total) != std::tie(b.score, b.level, b.total))
        return std::tie(a.score, a.level, a.total) > std::tie(b.score, b.level, b.total);
    return a.order < b.order;
}

std::string rankKey(const RankedGame& game) {
    char key[32];
    std::snprintf(key, sizeof key, "%08x%08x%08x", ordered(game.score), ordered(game.level), ordered(game.total));
    return key;
}

}  // namespace grulk
