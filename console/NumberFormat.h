// The one number format in which every number is shown, printed and saved,
// and the readers of every number the program takes from a file or an
// option, a grammar each.
#pragma once

#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace grulk {

// Without sign position or trailing blank: "-7", "0", ".3", "1E+07".
std::string bareNumber(float value);

// As printNumber shows it: a sign position (blank or "-"), the digits and
// one trailing blank: " 7 ", "-7 ".
std::string screenNumber(float value);

// Reads a decimal number, [sign]digits[.digits][E|e[sign]digits] (digits may
// be missing on one side of the point), correctly rounded to single
// precision. Blanks around it are the caller's business; an empty text, and a
// sign or a point alone ("-", ".", "+."), is 0. False for anything else, and
// for a value too large for single precision.
bool parseDecimal(std::string_view text, float& value);

// A whole number in decimal digits alone, leading zeros allowed, as seeds,
// places and signals are written; nullopt when the text is empty, holds
// anything else (a sign, a blank, a point) or is too large for T.
template <class T>
std::optional<T> wholeNumber(std::string_view text) {
    static_assert(std::is_unsigned_v<T>, "a whole number has no sign");
    if (text.empty() || text[0] < '0' || text[0] > '9') return std::nullopt;
    T value{};
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc{} || stop != end) return std::nullopt;
    return value;
}

// A number as a recording writes it (printf's %.17g and %.6f):
// [-]digits[.digits][E|e[sign]digits], within double's range. Nothing else:
// no blank, '+', hexadecimal, inf or nan.
std::optional<double> recordedNumber(std::string_view text);

// A number as parseDecimal reads it, or two of them divided: "2.5", "1/64".
// nullopt for anything else and for a division by zero.
std::optional<double> fraction(std::string_view text);

}  // namespace grulk
