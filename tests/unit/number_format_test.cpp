/*
 * Checks the conversions between numbers and text in both directions, with tables of cases whose
 * text is printed when one fails. Two writers turn a float into text, with and without blanks
 * around it. Four readers go the other way and differ in how strict they are: parseDecimal answers
 * with a bool and an out parameter, the others with an optional. The tests share no state, so
 * their order does not matter.
 */
#include <cstdint>
#include <optional>

#include <gtest/gtest.h>

#include "console/NumberFormat.h"

using namespace grulk;

namespace {

// The screen form has a column for the sign in front and one blank behind: 7 gives " 7 " and -7
// gives "-7 ". The bare form drops both blanks but keeps a minus.
struct NumberCase {
    float value;
    const char* screen;
    const char* bare;
};

TEST(NumberFormat, ScreenAndBareForms) {
    // Seven digits are the limit for plain writing: 9999999 stays whole while 10000000 becomes
    // 1E+07. Below 1 it is seven decimals: 0.0000001 stays plain, 1e-8 gets an exponent. Negative
    // zero loses its sign.
    const NumberCase cases[] = {
        {7, " 7 ", "7"},
        {-7, "-7 ", "-7"},
        {0, " 0 ", "0"},
        {-0.0f, " 0 ", "0"},
        {100000, " 100000 ", "100000"},
        {1000000, " 1000000 ", "1000000"},
        {10000000, " 1E+07 ", "1E+07"},
        {12345678, " 1.234568E+07 ", "1.234568E+07"},
        {0.3f, " .3 ", ".3"},
        {12.75f, " 12.75 ", "12.75"},
        {-0.5f, "-.5 ", "-.5"},
        {0.0000001f, " .0000001 ", ".0000001"},
        {1e-8f, " 1E-08 ", "1E-08"},
        {1.234567e-5f, " 1.234567E-05 ", "1.234567E-05"},
        {9999999, " 9999999 ", "9999999"},
        {3000, " 3000 ", "3000"},
        {43200.25f, " 43200.25 ", "43200.25"},
        {-1.5e20f, "-1.5E+20 ", "-1.5E+20"},
    };
    for (const NumberCase& c : cases) {
        EXPECT_EQ(screenNumber(c.value), c.screen) << c.bare;
        EXPECT_EQ(bareNumber(c.value), c.bare) << c.bare;
    }
}

TEST(NumberFormat, DecimalGrammar) {
    struct Case {
        const char* text;
        bool taken;
        float value;
    };
    // Overflow is refused but underflow is not: 1e40 and 3.5e38 exceed the largest float, while
    // 1e-50 reads as 0. C's strtof would take inf, nan and 0x10, so a bare call to it could not
    // satisfy these rows.
    const Case cases[] = {
        {"", true, 0},
        {"12", true, 12},
        {"-3", true, -3},
        {"+4", true, 4},
        {".3", true, 0.3f},
        {"5.", true, 5},
        {"1E+07", true, 1e7f},
        {"2.5e-1", true, 0.25f},
        {"1e40", false, 0},
        {"1E+99", false, 0},
        {"abc", false, 0},
        {"1x", false, 0},
        {"inf", false, 0},
        {"nan", false, 0},
        {"0x10", false, 0},
        {"1 2", false, 0},
        {"1e-50", true, 0},
        {"3.4028235e38", true, 3.4028235e38f},
        // A sign or a point without digits reads as 0.
        {".", true, 0},
        {"-", true, 0},
        {"-.", true, 0},
        {"+", true, 0},
        {"+.", true, 0},
        // An exponent needs digits on both sides; nothing else is a number.
        {"1E", false, 0},
        {"1e", false, 0},
        {"1E+", false, 0},
        {"E5", false, 0},
        {".E5", false, 0},
        {"--1", false, 0},
        {"1.2.3", false, 0},
        {"Inf", false, 0},
        {"NaN", false, 0},
        {"0x1", false, 0},
        {"3.5e38", false, 0},
    };
    for (const Case& c : cases) {
        // No row expects -99, so an accepted text that leaves value unwritten fails below, even
        // where 0 is expected.
        float value = -99;
        EXPECT_EQ(parseDecimal(c.text, value), c.taken) << '"' << c.text << '"';
        if (c.taken) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

TEST(NumberFormat, EveryWrittenNumberReadsBack) {
    const float values[] = {0.3f, 12.75f, -0.5f, 1e-8f, 43200.25f, 100000, 3000, 0.175f, 1.234567e-5f};
    for (const float value : values) {
        float read = 0;
        ASSERT_TRUE(parseDecimal(bareNumber(value), read)) << bareNumber(value);
        // Compares the texts and not the floats: seven digits do not always identify a float, so
        // the number read back may differ slightly and still be written alike.
        EXPECT_EQ(bareNumber(read), bareNumber(value));
    }
}

TEST(NumberFormat, WholeNumbers) {
    struct Case {
        const char* text;
        std::optional<std::uint32_t> value;
    };
    // Leading zeros do not count against the range: 00000000001 reads as 1, whereas 4294967296,
    // one above the largest 32-bit value, is refused instead of wrapping to 0.
    const Case cases[] = {
        {"0", 0u},
        {"7", 7u},
        {"00000000001", 1u},
        {"4294967295", 4294967295u},
        {"004294967295", 4294967295u},
        {"4294967296", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"-1", std::nullopt},
        {"-0", std::nullopt},
        {"+1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1.5", std::nullopt},
        {"1e3", std::nullopt},
        {"0x10", std::nullopt},
        {"12x", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(wholeNumber<std::uint32_t>(c.text), c.value) << '"' << c.text << '"';
    // The limit follows the type asked for: 255 is the largest 8-bit value.
    EXPECT_EQ(wholeNumber<std::uint8_t>("255"), 255u);
    EXPECT_EQ(wholeNumber<std::uint8_t>("256"), std::nullopt);
}

TEST(NumberFormat, RecordedNumbers) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    // Stricter than parseDecimal, which takes "", ".3", "5." and "+4". Underflow is refused here
    // as well.
    const Case cases[] = {
        {"0", 0.0},
        {"12.5", 12.5},
        {"-3", -3.0},
        {"40000.25", 40000.25},
        {"0.000012", 0.000012},
        {"1e9", 1e9},
        {"1E-5", 1e-5},
        {"2.5e+3", 2500.0},
        {"1.7976931348623157e308", 1.7976931348623157e308},
        // printf never writes these, so a recording never holds them.
        {"", std::nullopt},
        {"-", std::nullopt},
        {"+1", std::nullopt},
        {".5", std::nullopt},
        {"5.", std::nullopt},
        {"1e", std::nullopt},
        {"1e+", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"0x10", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"1..2", std::nullopt},
        // Out of double's range, either way.
        {"1e309", std::nullopt},
        {"1e-400", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(recordedNumber(c.text), c.value) << '"' << c.text << '"';
    // Seventeen significant digits identify a double, so exact equality is the right check.
    for (const double value : {0.1, 40000.25, 1e-7, 86399.999999, 123456789.123456789}) {
        char written[40];
        std::snprintf(written, sizeof written, "%.17g", value);
        EXPECT_EQ(recordedNumber(written), value) << written;
    }
}

TEST(NumberFormat, Fractions) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    // 1e40/2 gives nullopt although a double could hold the result; parseDecimal refuses 1e40 too.
    const Case cases[] = {
        {"2", 2.0},
        {"2.5", 2.5},
        {".5", 0.5},
        {"1/64", 1.0 / 64},
        {"3/4", 0.75},
        {"1.5/3", 0.5},
        {"-1/2", -0.5},
        {"1E+01/4", 2.5},
        {"1/0", std::nullopt},
        {"1/0.0", std::nullopt},
        {"1/", std::nullopt},
        {"1/2/3", std::nullopt},
        {"1//2", std::nullopt},
        {"a/b", std::nullopt},
        {"1 /2", std::nullopt},
        {"1/ 2", std::nullopt},
        {"0x1/2", std::nullopt},
        {"1e40/2", std::nullopt},
        {"nan", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(fraction(c.text), c.value) << '"' << c.text << '"';
}

}  // namespace
