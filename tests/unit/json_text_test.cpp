/*
 * Checks the JSON reader from both sides: which texts it takes and the value tree they become, and
 * which it refuses with a message naming the problem and its byte offset. Accepted values are
 * turned back into compact text by compactJson, so one string comparison covers a whole tree.
 * Further tests cover the size limit, a round trip through jsonString, conversion to whole numbers
 * and lookup of absent members.
 */
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "console/JsonText.h"
#include "support/CompactJson.h"

using namespace grulk;

namespace {

// Repeats the opening and closing text depth times around inner. For example, depth 2 with "[",
// "1" and "]" gives [[1]]. An empty close leaves the nesting unfinished.
std::string nested(int depth, const std::string& open, const std::string& inner, const std::string& close) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += open;
    text += inner;
    for (int i = 0; i < depth; ++i) text += close;
    return text;
}

TEST(JsonText, ReadsTheBoardsJsonAndRefusesAnythingElse) {
    const auto page = readJson(
        R"({"games":[{"place":1,"name":"A \"b\"\u00e9","score":12.5,"furtherTry":true},{"place":2}],"x":null})");
    ASSERT_TRUE(page);
    // This refers into page, which therefore has to stay alive while games is used.
    const JsonValue& games = (*page)["games"];
    ASSERT_EQ(games.items.size(), 2U);
    EXPECT_EQ(games.items[0]["place"].whole(), 1);
    EXPECT_EQ(games.items[0]["name"].text, "A \"b\"\xC3\xA9");
    EXPECT_EQ(games.items[0]["score"].text, "12.5");
    // A fraction has no whole value, though its digits remain available as text.
    EXPECT_FALSE(games.items[0]["score"].whole());
    EXPECT_EQ(games.items[0]["furtherTry"].text, "true");
    EXPECT_EQ(games.items[1]["missing"].kind, JsonValue::Kind::null);
    for (const char* bad : {"", "{", "{\"a\":1", "{\"a\" 1}", "[1,]", "{\"a\":1} x", "\"open", "{\"a\":\"\\u12\"}",
                            "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]"})
        EXPECT_FALSE(readJson(bad)) << bad;
}

TEST(JsonText, ReadsEveryKindOfValue) {
    struct Case {
        std::string text;
        std::string shape;
    };
    const Case cases[] = {
        {"null", "null"},
        {"true", "true"},
        {" \t\r\nfalse\n", "false"},
        {"0", "0"},
        {"-0", "-0"},
        {"007", "007"},  // a number's digits may start with zeros
        {"12.5", "12.5"},
        {"-1.25e+3", "-1.25e+3"},
        {"1E-2", "1E-2"},
        {"[]", "[]"},
        {"{}", "{}"},
        {R"( [ 1 , "a" , [ null ] , { } ] )", R"([1,"a",[null],{}])"},
        {R"({"b":{"c":[true,false]},"a":-3,"":""})", R"({"":"","a":-3,"b":{"c":[true,false]}})"},
        // Escapes.
        {R"("\"\\\/\b\f\n\r\t")", R"("\"\\/\u0008\u000c\u000a\u000d\u0009")"},
        {R"("\u0041\u00e9\u20AC")", "\"A\xC3\xA9\xE2\x82\xAC\""},
        {R"("\ud83d\ude00 \uD834\uDD1E")", "\"\xF0\x9F\x98\x80 \xF0\x9D\x84\x9E\""},  // surrogate pairs
        {R"("a\u0000b")", R"("a\u0000b")"},
        // Other bytes as they are, UTF-8 or not.
        {"\"\xC3\xA9\x7F\xFF\"", "\"\xC3\xA9\\u007f\xFF\""},
        // The deepest nesting taken: a value 32 levels inside the outermost.
        {nested(32, "[", "1", "]"), nested(32, "[", "1", "]")},
        {nested(33, "[", "", "]"), nested(33, "[", "", "]")},
        {nested(32, "{\"a\":", "1", "}"), nested(32, "{\"a\":", "1", "}")},
    };
    for (const auto& [text, expected] : cases) {
        const auto read = readJson(text);
        // ASSERT_TRUE leaves the test on failure, so the dereference below is reached only with a
        // value.
        ASSERT_TRUE(read) << text << ": " << read.error();
        EXPECT_EQ(compactJson(*read), expected) << text;
    }
}

TEST(JsonText, RefusesAnythingElseSayingWhatAndWhere) {
    struct Case {
        std::string text;
        std::string failure;  // a part of it
    };
    const Case cases[] = {
        {"", "no value at byte 0"},
        {"  ", "no value at byte 2"},
        {"{", "no member name at byte 1"},
        {R"({"a":1)", "no ',' or '}' after a member at byte 6"},
        {R"({"a" 1})", "no ':' after a member name at byte 5"},
        {R"({"a":})", "no value at byte 5"},
        {R"({"a":1,})", "no member name at byte 7"},
        {"{a:1}", "no member name at byte 1"},
        {"[1,]", "no value at byte 3"},
        {"[1 2]", "no ',' or ']' after an item at byte 3"},
        {"[1", "no ',' or ']' after an item at byte 2"},
        // Trailing garbage.
        {R"({"a":1} x)", "more after the value at byte 8"},
        {"1 2", "more after the value at byte 2"},
        {"truex", "more after the value at byte 4"},
        {"[true1]", "no ',' or ']' after an item at byte 5"},
        {"nul", "no value at byte 0"},
        {"True", "no value at byte 0"},
        // Numbers.
        {"+1", "no value at byte 0"},
        {".5", "no value at byte 0"},
        {"-", "no value at byte 1"},
        {"--1", "no value at byte 1"},
        {"1.", "no digit after a number's '.' at byte 2"},
        {"1.e5", "no digit after a number's '.' at byte 2"},
        {"1e", "no digit in a number's exponent at byte 2"},
        {"1e+", "no digit in a number's exponent at byte 3"},
        {"1-2", "more after the value at byte 1"},
        {"0x1", "more after the value at byte 1"},
        // Strings.
        {"\"open", "a string without its closing '\"' at byte 5"},
        {"\"a\\", "an escape JSON does not have at byte 3"},
        {"\"a\x01z\"", "a control character in a string at byte 2"},
        {"\"a\tb\"", "a control character in a string at byte 2"},
        {"\"a\nb\"", "a control character in a string at byte 2"},
        {"\"\x1f\"", "a control character in a string at byte 1"},
        {R"("\q")", "an escape JSON does not have at byte 2"},
        {R"("\'")", "an escape JSON does not have at byte 2"},
        {R"("\x41")", "an escape JSON does not have at byte 2"},
        {R"("\U0041")", "an escape JSON does not have at byte 2"},
        {R"("\u12")", "a \\u escape without four hex digits at byte 5"},
        {R"("\u12g4")", "a \\u escape without four hex digits at byte 5"},
        {R"("\ud800")", "a surrogate \\u escape without its second half at byte 7"},
        {R"("\ud800x")", "a surrogate \\u escape without its second half at byte 7"},
        {R"("\ud800\u0041")", "a surrogate \\u escape without its second half at byte 13"},
        {R"("\ud800\ud800")", "a surrogate \\u escape without its second half at byte 13"},
        {R"("\ud800\u12")", "a \\u escape without four hex digits at byte 11"},
        {R"("\udc00\ud800")", "a surrogate \\u escape without its first half at byte 7"},
        // Duplicate names, at any depth; the same name in two objects is fine.
        {R"({"a":1,"a":2})", "a member named twice at byte 7"},
        {R"([{"x":1},{"y":{"x":1,"x":1}}])", "a member named twice at byte 21"},
        {R"({"a":1,"\u0061":2})", "a member named twice at byte 7"},
        {R"({"a\u0000":1,"a":2,"a\u0000":3})", "a member named twice at byte 19"},
        // Nesting past the limit, however deep, without exhausting the stack.
        {nested(33, "[", "1", "]"), "values nested more than 32 deep at byte 33"},
        {nested(34, "[", "", "]"), "values nested more than 32 deep at byte 33"},
        {nested(33, "{\"a\":", "1", "}"), "values nested more than 32 deep at byte 165"},
        {nested(1000000, "[", "", ""), "values nested more than 32 deep at byte 33"},
    };
    for (const auto& [text, expected] : cases) {
        const auto read = readJson(text);
        // The message is built only when the assertion fails, which is when read does hold a value
        // to print.
        ASSERT_FALSE(read) << text << " read as " << compactJson(*read);
        EXPECT_NE(read.error().find(expected), std::string::npos) << text << ": " << read.error();
    }
    // Names must be unique within one object only; here x occurs in three separate objects, one of
    // them nested in another.
    EXPECT_TRUE(readJson(R"([{"x":1},{"x":{"x":1}}])"));
}

TEST(JsonText, TakesATextUpToItsLimit) {
    // The two quotes count towards the limit, so maxJsonBytes - 2 letters make a text of exactly
    // maxJsonBytes.
    std::string text = "\"" + std::string(maxJsonBytes - 2, 'a') + "\"";
    const auto largest = readJson(text);
    ASSERT_TRUE(largest) << largest.error();
    EXPECT_EQ(largest->text.size(), maxJsonBytes - 2);
    // White space after a value is otherwise accepted, so this one extra byte can be refused only
    // for the size.
    text += " ";
    const auto larger = readJson(text);
    ASSERT_FALSE(larger);
    EXPECT_EQ(larger.error(), "a JSON text of more than 4194304 bytes");
}

TEST(JsonText, ReadsBackWhatJsonStringWrites) {
    std::string everyByte;
    // The counter is an int because an unsigned char would wrap from 255 to 0 and never end the
    // loop.
    for (int byte = 0; byte < 256; ++byte) everyByte += static_cast<char>(byte);
    // The string of all 256 values includes zero, quote, backslash and bytes that are not valid
    // UTF-8. Since the reader refuses raw control characters, jsonString has to escape them for
    // this to pass.
    for (const std::string& text : {std::string(), everyByte, std::string("say \"hi\\\"\n\x1b[2J \xE2\x95\x94")}) {
        const auto read = readJson(jsonString(text));
        ASSERT_TRUE(read) << read.error();
        EXPECT_EQ(read->kind, JsonValue::Kind::string);
        EXPECT_EQ(read->text, text);
    }
}

TEST(JsonText, AWholeNumberIsAtMost18DigitsWithoutAFractionOrExponent) {
    // The limit is on digits, not on what long long can hold: 1000000000000000000 would fit but
    // has 19 digits. 1e3 is refused for its exponent although it equals 1000, and a quoted 12 is a
    // string, not a number.
    const std::pair<std::string, std::optional<long long>> cases[] = {
        {"12", 12},
        {"-7", -7},
        {"007", 7},
        {"999999999999999999", 999999999999999999},
        {"-99999999999999999", -99999999999999999},
        {"1000000000000000000", std::nullopt},
        {"12.5", std::nullopt},
        {"1e3", std::nullopt},
        {"\"12\"", std::nullopt},
        {"true", std::nullopt},
    };
    for (const auto& [text, whole] : cases) {
        const auto read = readJson(text);
        ASSERT_TRUE(read) << text;
        EXPECT_EQ(read->whole(), whole) << text;
    }
}

TEST(JsonText, AMissingMemberIsNull) {
    const auto read = readJson(R"({"a":{"b":1}})");
    ASSERT_TRUE(read);
    EXPECT_EQ((*read)["a"]["b"].whole(), 1);
    EXPECT_EQ((*read)["b"].kind, JsonValue::Kind::null);
    // Looking up a member of something that is not an object, here the number 1, also gives null,
    // so lookups can be chained without checking each step.
    EXPECT_EQ((*read)["a"]["b"]["c"].kind, JsonValue::Kind::null);
}

}  // namespace
