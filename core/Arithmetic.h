// The rules for storing results. Every quantity is a single-precision number
// holding a whole value; an expression is evaluated in double precision, INT
// is applied to that unrounded result, and only the stored value is rounded
// to single precision. Every result goes through stored(), so that a value
// beyond single precision (possible only from a hand-made saved game) is kept
// as the largest number of its sign instead of becoming an infinity that no
// saved game can hold.
#pragma once

#include <cmath>
#include <limits>

#include "core/GameState.h"

namespace grulk {

inline float stored(double value) {
    constexpr double largest = std::numeric_limits<float>::max();
    if (value > largest) return std::numeric_limits<float>::max();
    if (value < -largest) return -std::numeric_limits<float>::max();
    return static_cast<float>(value);
}

// INT of an expression evaluated in double precision.
inline float intOf(double value) { return stored(std::floor(value)); }

inline void add(float& field, double amount) { field = stored(static_cast<double>(field) + amount); }
inline void subtract(float& field, double amount) { field = stored(static_cast<double>(field) - amount); }
// INT(field / 2).
inline void halve(float& field) { field = intOf(static_cast<double>(field) / 2); }

// A number used as a room index: nearest whole number, ties to even, kept
// inside the arrays whatever the value (out-of-range values land on the
// unused entry 0).
inline int roomIndex(float value) {
    const double nearest = std::nearbyint(static_cast<double>(value));
    if (!(nearest >= 0 && nearest <= roomCount)) return 0;
    return static_cast<int>(nearest);
}

}  // namespace grulk
