/*
 * Writes strings as JSON and reads a JSON text into a tree of JsonValue. readJson checks the size
 * and starts a JsonReader, whose read picks a reader by the first character; object and array call
 * read again for their contents, one level deeper. These readers share one position, which moves
 * past what has been taken and which their failures quote. The first failure ends the reading, so
 * a caller gets a whole value or an error.
 */
#include "console/JsonText.h"

#include <cstdint>
#include <utility>

#include "console/Cp437.h"

namespace grulk {

std::string jsonString(std::string_view text) {
    static const char digits[] = "0123456789abcdef";
    std::string out = "\"";
    for (const char c : text) {
        // Without the unsigned type, UTF-8 bytes from 0x80 could count as negative and be taken
        // for control characters.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7f) {
            out += "\\u00";
            out += digits[byte >> 4];
            out += digits[byte & 15];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

class JsonReader {
public:
    explicit JsonReader(std::string_view text) : text_(text) {}

    Result<JsonValue> whole() {
        auto value = read(0);
        if (!value) return value;
        skipBlanks();
        // Catches a second value or stray characters, as in "1 2".
        if (at_ != text_.size()) return refuse("more after the value");
        return value;
    }

private:
    Failure refuse(const std::string& what) const { return failure(what + " at byte " + std::to_string(at_)); }

    bool more() const { return at_ < text_.size(); }
    // A NUL at the end stands for no character, so callers can compare without a bounds check;
    // more() tells it from a real NUL.
    char next() const { return more() ? text_[at_] : '\0'; }

    void skipBlanks() {
        while (more() && (next() == ' ' || next() == '\n' || next() == '\r' || next() == '\t')) ++at_;
    }
    bool take(char c) {
        skipBlanks();
        if (!more() || next() != c) return false;
        ++at_;
        return true;
    }
    // Matches a prefix: "truex" gives true here and fails at the x, which nothing accepts after a
    // value.
    bool takeWord(std::string_view word) {
        if (text_.substr(at_, word.size()) != word) return false;
        at_ += word.size();
        return true;
    }

    Result<JsonValue> read(int depth) {
        // Bounds the recursion, so deeply nested input fails here instead of using up the stack.
        if (depth > maxJsonDepth) return refuse("values nested more than " + std::to_string(maxJsonDepth) + " deep");
        skipBlanks();
        if (!more()) return refuse("no value");
        if (next() == '{') return object(depth);
        if (next() == '[') return array(depth);
        JsonValue value;
        if (next() == '"') {
            auto text = string();
            // Rewraps the error, since the two Result types differ.
            if (!text) return Failure{text.error()};
            value.kind = JsonValue::Kind::string;
            value.text = std::move(*text);
            return value;
        }
        for (const char* word : {"true", "false"})
            if (takeWord(word)) {
                value.kind = JsonValue::Kind::boolean;
                value.text = word;
                return value;
            }
        // The untouched default value stands for null.
        if (takeWord("null")) return value;
        return number();
    }

    Result<JsonValue> object(int depth) {
        ++at_;
        JsonValue value;
        value.kind = JsonValue::Kind::object;
        if (take('}')) return value;
        // A comma must be followed by another member, so {"a":1,} fails on the closing brace.
        do {
            skipBlanks();
            if (next() != '"') return refuse("no member name");
            const std::size_t nameAt = at_;
            auto name = string();
            if (!name) return Failure{name.error()};
            if (!take(':')) return refuse("no ':' after a member name");
            auto member = read(depth + 1);
            if (!member) return member;
            if (!value.members.emplace(std::move(*name), std::move(*member)).second) {
                // Steps back so that the error points at the repeated name, not at the end of its
                // value.
                at_ = nameAt;
                return refuse("a member named twice");
            }
        } while (take(','));
        if (!take('}')) return refuse("no ',' or '}' after a member");
        return value;
    }

    Result<JsonValue> array(int depth) {
        ++at_;
        JsonValue value;
        value.kind = JsonValue::Kind::array;
        if (take(']')) return value;
        do {
            auto item = read(depth + 1);
            if (!item) return item;
            value.items.push_back(std::move(*item));
        } while (take(','));
        if (!take(']')) return refuse("no ',' or ']' after an item");
        return value;
    }

    // -?digits(.digits)?([eE][+-]?digits)?
    Result<JsonValue> number() {
        const std::size_t start = at_;
        const auto digits = [this] {
            const std::size_t first = at_;
            while (isDigit(next())) ++at_;
            // False when no digit was there, which refuses "-", "1." and "1e".
            return at_ > first;
        };
        if (next() == '-') ++at_;
        if (!digits()) return refuse("no value");
        if (next() == '.') {
            ++at_;
            if (!digits()) return refuse("no digit after a number's '.'");
        }
        if (next() == 'e' || next() == 'E') {
            ++at_;
            if (next() == '+' || next() == '-') ++at_;
            if (!digits()) return refuse("no digit in a number's exponent");
        }
        JsonValue value;
        value.kind = JsonValue::Kind::number;
        // Kept as written, so no precision is lost before a caller converts it.
        value.text = std::string(text_.substr(start, at_ - start));
        return value;
    }

    Result<std::string> string() {
        ++at_;
        std::string out;
        while (more() && next() != '"') {
            const char c = text_[at_];
            if (static_cast<unsigned char>(c) < 0x20) return refuse("a control character in a string");
            ++at_;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (auto escaped = escape(out); !escaped) return Failure{escaped.error()};
        }
        if (!more()) return refuse("a string without its closing '\"'");
        ++at_;
        return out;
    }

    // The escape after a backslash, appended to out.
    Result<void> escape(std::string& out) {
        const char c = next();
        // At the end of the text this steps past it for a moment; the default case steps back
        // before reporting.
        ++at_;
        switch (c) {
            case '"':
            case '\\':
            case '/': out += c; return {};
            case 'b': out += '\b'; return {};
            case 'f': out += '\f'; return {};
            case 'n': out += '\n'; return {};
            case 'r': out += '\r'; return {};
            case 't': out += '\t'; return {};
            case 'u': break;
            default: --at_; return refuse("an escape JSON does not have");
        }
        auto code = hex4();
        if (!code) return Failure{code.error()};
        if (*code >= 0xDC00 && *code <= 0xDFFF) return refuse("a surrogate \\u escape without its first half");
        if (*code >= 0xD800 && *code <= 0xDBFF) {
            // Characters above U+FFFF come as two escapes, and half a pair is no character.
            if (!takeWord("\\u")) return refuse("a surrogate \\u escape without its second half");
            const auto low = hex4();
            if (!low) return Failure{low.error()};
            if (*low < 0xDC00 || *low > 0xDFFF) return refuse("a surrogate \\u escape without its second half");
            // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
            code = 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
        }
        out += utf8Encode(static_cast<char32_t>(*code));
        return {};
    }

    Result<std::uint32_t> hex4() {
        std::uint32_t value = 0;
        // The position moves only past a valid digit, so a failure points at the bad one. 00e9
        // builds up to 0xE9.
        for (int i = 0; i < 4; ++i, ++at_) {
            const char c = next();
            value <<= 4;
            if (isDigit(c)) value |= static_cast<std::uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f') value |= static_cast<std::uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') value |= static_cast<std::uint32_t>(c - 'A' + 10);
            else return refuse("a \\u escape without four hex digits");
        }
        return value;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

}  // namespace

const JsonValue& JsonValue::operator[](const std::string& name) const {
    // Static, so the returned reference stays valid. A missing name thus reads like null, and
    // value["a"]["b"] works without a test between.
    static const JsonValue none;
    const auto found = members.find(name);
    return found == members.end() ? none : found->second;
}

std::optional<long long> JsonValue::whole() const {
    // Up to 18 characters fit a long long, so stoll cannot overflow; a longer number gives nothing
    // even if it is whole.
    if (kind != Kind::number || text.empty() || text.size() > 18) return std::nullopt;
    const std::size_t start = text[0] == '-' ? 1 : 0;
    // Judges the spelling, not the value: 2.0 and 1e3 are refused though they equal whole numbers.
    if (text.size() == start || text.find_first_not_of("0123456789", start) != std::string::npos) return std::nullopt;
    return std::stoll(text);
}

Result<JsonValue> readJson(std::string_view text) {
    if (text.size() > maxJsonBytes)
        return failure("a JSON text of more than " + std::to_string(maxJsonBytes) + " bytes");
    return JsonReader(text).whole();
}

}  // namespace grulk
