// The board's secrets: a name's 128-bit secret, kept only as a hash and
// compared in constant time, and the keyed seed of each day.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace grulk {

// 128 random bits as 32 lowercase hexadecimal digits.
std::string newSecret();
// SHA-256 of the secret, as bytes.
std::string secretHash(std::string_view secret);
bool sameBytes(std::string_view a, std::string_view b);  // constant time in the length
// The seed of the day (YYYY-MM-DD, UTC): HMAC-SHA-256 of the date under the board's key.
std::uint32_t daySeed(std::string_view key, std::string_view day);

}  // namespace grulk

namespace grulk {

// SHA-256 of the bytes as 64 lowercase hexadecimal digits.
std::string sha256Hex(std::string_view bytes);

}  // namespace grulk
