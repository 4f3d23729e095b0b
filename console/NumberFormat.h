// The one number format in which every number is shown, printed and saved.
#pragma once

#include <string>
#include <string_view>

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

}  // namespace grulk
