#include "console/NumberFormat.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace grulk {

namespace {

// The magnitude rounded to 7 significant digits, written out when it needs
// at most 7 digits before and 7 after the point, else in scientific form.
std::string magnitude(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.6e", value);  // d.ddddddde±XX
    std::string digits{buffer[0]};
    digits.append(buffer + 2, 6);
    const int exponent = std::atoi(buffer + 9);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    const int significant = static_cast<int>(digits.size());
    const int before = exponent + 1;
    const int after = significant > before ? significant - before : 0;

    if (before <= 7 && after <= 7) {
        if (before <= 0) {
            std::string text(static_cast<std::size_t>(1 - before), '0');
            text[0] = '.';
            return text + digits;
        }
        if (significant <= before) return digits + std::string(before - significant, '0');
        return digits.substr(0, before) + "." + digits.substr(before);
    }
    std::string text{digits[0]};
    if (significant > 1) {
        text += '.';
        text.append(digits, 1);
    }
    std::snprintf(buffer, sizeof buffer, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return text + buffer;
}

}  // namespace

std::string bareNumber(float value) {
    if (value == 0) return "0";
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Inf" : "Inf";
    const double v = value;
    std::string text = v < 0 ? "-" : "";
    text += magnitude(std::fabs(v));
    return text;
}

std::string screenNumber(float value) {
    const std::string bare = bareNumber(value);
    return (bare[0] == '-' ? "" : " ") + bare + " ";
}

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// [sign][digits][.[digits]][E|e[sign]digits]. A sign or a point without
// digits (an empty mantissa with nothing after it) reads as 0, as the old
// reader read it; an exponent needs a mantissa with digits and digits of its own.
enum class Form { number, zero, refused };

Form formOf(std::string_view text) {
    std::size_t i = 0;
    const auto digitsFrom = [&] {
        const std::size_t start = i;
        while (i < text.size() && isDigit(text[i])) ++i;
        return i - start;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t mantissa = digitsFrom();
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissa += digitsFrom();
    }
    if (mantissa == 0) return i == text.size() ? Form::zero : Form::refused;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (digitsFrom() == 0) return Form::refused;
    }
    return i == text.size() ? Form::number : Form::refused;
}

}  // namespace

// The text has passed the grammar check, so strtof (correctly rounded, and
// always with a point: the program never sets LC_NUMERIC) sees only decimals.
bool parseDecimal(std::string_view text, float& value) {
    const Form form = formOf(text);
    if (form == Form::refused) return false;
    if (form == Form::zero) {
        value = 0;
        return true;
    }
    const std::string copy(text);
    errno = 0;
    const float parsed = std::strtof(copy.c_str(), nullptr);
    if (errno == ERANGE || !std::isfinite(parsed)) {
        // Too small for single precision reads as zero; too large is refused.
        if (std::fabs(std::strtod(copy.c_str(), nullptr)) >= 1) return false;
        value = copy[0] == '-' ? -0.0f : 0.0f;
        return true;
    }
    value = parsed;
    return true;
}

namespace {

// [-]digits[.digits][E|e[sign]digits], and nothing around it.
bool isRecordedForm(std::string_view text) {
    std::size_t at = !text.empty() && text[0] == '-' ? 1 : 0;
    const auto digits = [&] {
        const std::size_t from = at;
        while (at < text.size() && isDigit(text[at])) ++at;
        return at > from;
    };
    if (!digits()) return false;
    if (at < text.size() && text[at] == '.') {
        ++at;
        if (!digits()) return false;
    }
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
        if (!digits()) return false;
    }
    return at == text.size();
}

}  // namespace

// strtod, not from_chars: the browser build's library has no from_chars for
// floating point. The form is checked first, so strtod sees only decimals.
std::optional<double> recordedNumber(std::string_view text) {
    if (!isRecordedForm(text)) return std::nullopt;
    const std::string copy(text);
    errno = 0;
    const double value = std::strtod(copy.c_str(), nullptr);
    if (errno != 0 || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<double> fraction(std::string_view text) {
    const auto slash = text.find('/');
    float dividend = 0;
    if (!parseDecimal(text.substr(0, slash), dividend)) return std::nullopt;
    if (slash == std::string_view::npos) return dividend;
    float divisor = 0;
    if (!parseDecimal(text.substr(slash + 1), divisor) || divisor == 0) return std::nullopt;
    return static_cast<double>(dividend) / divisor;
}

}  // namespace grulk
