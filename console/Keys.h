// Keys by name: the characters the game reacts to, and the keys without a
// character, each a zero character followed by its scan code. Every backend
// maps its own key events to these names.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "console/Platform.h"

namespace grulk {

namespace keys {
constexpr char enter = '\r';
constexpr char lineFeed = '\n';
constexpr char backspace = '\b';
constexpr char deleteKey = 127;
}  // namespace keys

struct NamedKey {
    std::string_view name;  // as a browser names it
    std::uint8_t scanCode;
};

constexpr std::array<NamedKey, 22> namedKeys = {{
    {"ArrowUp", 72}, {"ArrowDown", 80}, {"ArrowLeft", 75}, {"ArrowRight", 77}, {"Home", 71}, {"End", 79},
    {"PageUp", 73},  {"PageDown", 81},  {"Insert", 82},    {"Delete", 83},     {"F1", 59},   {"F2", 60},
    {"F3", 61},      {"F4", 62},        {"F5", 63},        {"F6", 64},         {"F7", 65},   {"F8", 66},
    {"F9", 67},      {"F10", 68},       {"F11", 133},      {"F12", 134},
}};

// The key of that name; a key without a known name has scan code 0.
inline Key keyNamed(std::string_view name) {
    for (const NamedKey& key : namedKeys)
        if (key.name == name) return Key{'\0', static_cast<char>(key.scanCode)};
    return Key(2, '\0');
}

}  // namespace grulk
