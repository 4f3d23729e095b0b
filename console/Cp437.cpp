/*
 * Converts text between code page 437 and UTF-8 through one table of 256 characters, indexed by
 * code. The decoder takes one character off the front and reports its length, and the loops over
 * UTF-8 advance by that length until the text is used up. Two pairs of converters share this base:
 * the screen pair treats codes below 32 as pictures, while the file pair passes ASCII and its
 * control codes through. No state is kept between calls.
 */
#include "console/Cp437.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace grulk {

namespace {

// clang-format off
constexpr std::array<char32_t, 256> unicodeOf = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
// clang-format on

}  // namespace

char32_t cp437ToUnicode(std::uint8_t code) { return unicodeOf[code]; }

// '?' is also the answer for a real question mark, so a caller that must tell the two apart checks
// the character first, as hasCp437Form does by accepting one-byte keys early.
std::uint8_t unicodeToCp437(char32_t character) {
    if (character >= 0x20 && character < 0x7F) return static_cast<std::uint8_t>(character);
    for (int code = 128; code < 256; ++code)
        if (unicodeOf[code] == character) return static_cast<std::uint8_t>(code);
    // Code 0 is left out because its table entry is a space, which the first test has already
    // answered with 0x20. A control character such as U+000A matches no entry and ends as '?'.
    for (int code = 1; code < 32; ++code)
        if (unicodeOf[code] == character) return static_cast<std::uint8_t>(code);
    return '?';
}

// The range is not checked: surrogates are encoded like other values. U+2588 takes the three-byte
// branch and gives E2 96 88.
std::string utf8Encode(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// The text must not be empty, since its first byte is read at once. C3 A9 gives (3 << 6) | 0x29 =
// 0xE9 with length 2. Overlong forms and surrogates are decoded here too; wellFormedLength sorts
// them out.
char32_t utf8Decode(std::string_view text, std::size_t& length) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    length = 1;
    int extra = 0;
    char32_t value = lead;
    if (lead >= 0xF0 && lead < 0xF8) {
        extra = 3;
        value = lead & 0x07;
    } else if (lead >= 0xE0) {
        extra = 2;
        value = lead & 0x0F;
    } else if (lead >= 0xC0) {
        extra = 1;
        value = lead & 0x1F;
    } else return lead;
    // Leads from F8 up fell into the three-byte branch above and are turned away here, as is a
    // character cut off by the end of the text. Length is still 1, so a caller's loop moves on by
    // one byte.
    if (lead >= 0xF8 || text.size() <= static_cast<std::size_t>(extra)) return lead;
    for (int i = 1; i <= extra; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return lead;
        value = (value << 6) | (byte(i) & 0x3F);
    }
    length = static_cast<std::size_t>(extra) + 1;
    return value;
}

std::string utf8ToCp437(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        std::size_t length = 0;
        out += static_cast<char>(unicodeToCp437(utf8Decode(utf8.substr(i), length)));
        i += length;
    }
    return out;
}

namespace {

// The length of the well-formed UTF-8 character at the start of text (no
// overlong forms, no surrogates, nothing above U+10FFFF), or 0.
std::size_t wellFormedLength(std::string_view text, char32_t& value) {
    // A length of 1 means either ASCII or a malformed byte, so the byte itself has to decide.
    std::size_t length = 0;
    value = utf8Decode(text, length);
    if (length == 1) return static_cast<unsigned char>(text[0]) < 0x80 ? 1 : 0;
    // Indexed by length, so the first two entries are only padding. C0 AF decodes to 0x2F with
    // length 2, which is below 0x80 and therefore overlong.
    constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < least[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    return length;
}

}  // namespace

std::string printableText(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        char32_t value = 0;
        const std::size_t length = wellFormedLength(text.substr(i), value);
        const bool control = value < 0x20 || value == 0x7F || (value >= 0x80 && value <= 0x9F);
        if (length == 0 || control) {
            // A control character of two bytes is escaped byte by byte: U+0085 becomes \xC2\x85. A
            // malformed byte has length 0, and the max makes it count as one, without which the
            // outer loop would never advance.
            for (std::size_t j = 0; j < std::max<std::size_t>(length, 1); ++j) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(text[i + j]));
                out += escape;
            }
            i += std::max<std::size_t>(length, 1);
            continue;
        }
        out.append(text.substr(i, length));
        i += length;
    }
    return out;
}

std::string cp437FileToUtf8(std::string_view bytes) {
    std::string text;
    for (const char byte : bytes) {
        if (static_cast<unsigned char>(byte) < 0x80) text += byte;
        else text += utf8Encode(cp437ToUnicode(static_cast<std::uint8_t>(byte)));
    }
    return text;
}

std::string utf8ToCp437File(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        std::size_t length = 0;
        const char32_t character = utf8Decode(utf8.substr(i), length);
        // ASCII goes around the lookup, which would turn line feeds and tabs into '?'.
        out += character < 0x80 ? static_cast<char>(character) : static_cast<char>(unicodeToCp437(character));
        i += length;
    }
    return out;
}

// Code 10 comes out as the picture U+25D9, never as a line end, so a row of cells stays one line.
std::string cp437ToUtf8(std::string_view codes) {
    std::string text;
    for (const char code : codes) text += utf8Encode(cp437ToUnicode(static_cast<std::uint8_t>(code)));
    return text;
}

}  // namespace grulk
