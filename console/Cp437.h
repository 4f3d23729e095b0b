// Code page 437, the character set of the game's screen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace grulk {

// The Unicode character of a CP437 code.
char32_t cp437ToUnicode(std::uint8_t code);

// The CP437 code of a Unicode character, '?' where code page 437 has none.
std::uint8_t unicodeToCp437(char32_t character);

// UTF-8 text to CP437 codes, one code per character.
std::string utf8ToCp437(std::string_view utf8);

// CP437 codes as UTF-8 text.
std::string cp437ToUtf8(std::string_view codes);

// Text of a file in code page 437 as UTF-8, and back: ASCII, control codes
// included, stays as it is; a character code page 437 has not becomes '?'.
std::string cp437FileToUtf8(std::string_view bytes);
std::string utf8ToCp437File(std::string_view utf8);

// One character as UTF-8.
std::string utf8Encode(char32_t character);

// Splits off the first UTF-8 character of text; malformed bytes come one by one.
char32_t utf8Decode(std::string_view text, std::size_t& length);

// Text from a file, safe to show on a terminal: C0 controls, DEL, the C1
// controls U+0080 to U+009F and bytes that are not valid UTF-8 become \xNN;
// valid UTF-8 text stays as it is.
std::string printableText(std::string_view text);

}  // namespace grulk
