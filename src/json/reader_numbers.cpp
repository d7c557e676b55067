// Number literals: their form, their conversion into the caller's type, and how messages
// write a floating-point value.
#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <system_error>

#include "json/digits.hpp"
#include "json/reader.hpp"

namespace daredove::json {

namespace {

// Whether a literal whose conversion was out of range is too large (rather than too small):
// its first significant digit stands at or above the units place.
bool literal_overflows(std::string_view literal) {
    std::size_t i = 0;
    if (i < literal.size() && literal[i] == '-') ++i;
    // Power of ten of the first non-zero digit, counted from the decimal point: 3 for `123`, 0 for
    // `0.5`, -2 for `0.001`. Adding the exponent gives 403 for `123e400`, which is too large, and
    // -402 for `0.001e-400`, which is too small.
    long long magnitude = 0;
    bool significant = false;
    for (; i < literal.size() && is_digit(literal[i]); ++i) {
        if (literal[i] != '0') significant = true;
        if (significant) ++magnitude;
    }
    if (i < literal.size() && literal[i] == '.') {
        for (++i; i < literal.size() && is_digit(literal[i]); ++i) {
            if (significant) continue;
            if (literal[i] != '0') {
                significant = true;
            } else {
                --magnitude;
            }
        }
    }
    long long exponent = 0;
    if (i < literal.size() && (literal[i] == 'e' || literal[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < literal.size() && (literal[i] == '+' || literal[i] == '-')) {
            negative = literal[i] == '-';
            ++i;
        }
        for (; i < literal.size() && is_digit(literal[i]); ++i) {
            // Digits stop being added once the value reaches a million, so a very long exponent
            // cannot overflow the integer.
            if (exponent < 1'000'000) exponent = exponent * 10 + (literal[i] - '0');
        }
        if (negative) exponent = -exponent;
    }
    return magnitude + exponent > 0;
}

}  // namespace

// The caller must have seen a minus sign or a digit, since the first byte is read without an end
// check. The scan enforces the JSON form and gathers the integer value on the way; only fractions,
// exponents and integers beyond 64 bits go through the floating-point conversion.
bool Reader::parse_number(Number& out, bool convert) {
    const std::size_t start = index_;
    const bool negative = byte() == '-';
    if (negative) ++index_;
    if (at_end()) return fail_here("EOF while parsing a value");
    const unsigned char first = byte();
    ++index_;
    std::uint64_t significand = 0;
    bool too_long = false;
    if (first == '0') {
        // JSON allows no leading zeros, so `01` is rejected at its second digit.
        if (!at_end() && is_digit(byte())) return fail_peek("invalid number");
    } else if (is_digit(first)) {
        significand = first - '0';
        while (!at_end() && is_digit(byte())) {
            const unsigned digit = byte() - '0';
            // Tests for overflow before multiplying. 18446744073709551615 still fits, while a last
            // digit of 6 sets the flag; the remaining digits are then only stepped over and the
            // literal becomes a float.
            if (!too_long && significand > (UINT64_MAX - digit) / 10) too_long = true;
            if (!too_long) significand = significand * 10 + digit;
            ++index_;
        }
    } else {
        return fail_here("invalid number");
    }

    bool is_float = too_long;
    if (!at_end() && byte() == '.') {
        is_float = true;
        ++index_;
        if (at_end()) return fail_peek("EOF while parsing a value");
        if (!is_digit(byte())) return fail_peek("invalid number");
        while (!at_end() && is_digit(byte())) ++index_;
    }
    if (!at_end() && (byte() == 'e' || byte() == 'E')) {
        is_float = true;
        ++index_;
        if (!at_end() && (byte() == '+' || byte() == '-')) ++index_;
        if (at_end()) return fail_here("EOF while parsing a value");
        const unsigned char digit = byte();
        ++index_;
        if (!is_digit(digit)) return fail_here("invalid number");
        while (!at_end() && is_digit(byte())) ++index_;
    }

    // Stops before conversion, leaving `out` untouched; range is not judged for a skipped value.
    if (!convert) return true;
    if (!is_float) {
        if (!negative) {
            // A non-negative integer is always given the unsigned kind, also when the caller wants
            // a signed type.
            out = Number{Number::Kind::Unsigned, significand, 0, 0};
        } else if (significand != 0 && significand <= (std::uint64_t{1} << 63)) {
            // Subtracting in unsigned arithmetic reaches the lowest value, -9223372036854775808,
            // whose positive counterpart does not fit the signed type.
            out = Number{Number::Kind::Signed, 0, static_cast<std::int64_t>(0 - significand), 0};
        } else {
            // Holds `-0`, which needs a double to keep its sign, and negative integers below the
            // signed 64-bit range.
            out = Number{Number::Kind::Float, 0, 0, -static_cast<double>(significand)};
        }
        return true;
    }

    const std::string_view literal = text_.substr(start, index_ - start);
    double value = 0;
    const auto [end, code] =
        std::from_chars(literal.data(), literal.data() + literal.size(), value);
    // The conversion gives this one code for both directions, so the literal itself must tell them
    // apart: `1e400` is an error, while `-1e-400` becomes -0.0.
    if (code == std::errc::result_out_of_range) {
        if (literal_overflows(literal)) return fail_here("number out of range");
        value = negative ? -0.0 : 0.0;
    } else if (code != std::errc() || end != literal.data() + literal.size()) {
        return fail_here("invalid number");
    }
    if (!std::isfinite(value)) return fail_here("number out of range");
    out = Number{Number::Kind::Float, 0, 0, value};
    return true;
}

bool Reader::read_number(Number& out, std::string_view expected) {
    if (failed_) return false;
    const Token token = peek();
    if (token == Token::End) return fail_peek("EOF while parsing a value");
    if (token != Token::Number) return fail_invalid_type(expected);
    return parse_number(out);
}

// Goes by how the literal was written, not by its value: `8.0` is refused although it is whole.
// `out` is left unchanged on failure.
bool Reader::read_unsigned(std::uint64_t& out, std::uint64_t max, std::string_view expected) {
    Number number;
    if (!read_number(number, expected)) return false;
    if (number.kind == Number::Kind::Unsigned && number.u <= max) {
        out = number.u;
        return true;
    }
    return fail_number_range(number, expected);
}

// Expects `max` to be zero or more and `min` to be zero or less: `max` is cast to unsigned for the
// comparison, and `min` is tested only against negative literals.
bool Reader::read_signed(std::int64_t& out, std::int64_t min, std::int64_t max,
                         std::string_view expected) {
    Number number;
    if (!read_number(number, expected)) return false;
    if (number.kind == Number::Kind::Unsigned && number.u <= static_cast<std::uint64_t>(max)) {
        out = static_cast<std::int64_t>(number.u);
        return true;
    }
    if (number.kind == Number::Kind::Signed && number.i >= min && number.i <= max) {
        out = number.i;
        return true;
    }
    return fail_number_range(number, expected);
}

// An integer of the wrong size is an invalid value, whereas a float is an invalid type. An integer
// of more than 64 bits arrives as a float, so 18446744073709551616 is described as floating point
// `1.8446744073709552e19`. The literal is already consumed, so the error stands at its end.
bool Reader::fail_number_range(const Number& number, std::string_view expected) {
    switch (number.kind) {
        case Number::Kind::Unsigned:
            return fail_invalid_value(fmt::format("integer `{}`", number.u), expected);
        case Number::Kind::Signed:
            return fail_invalid_value(fmt::format("integer `{}`", number.i), expected);
        case Number::Kind::Float:
            break;
    }
    return fail_here(fmt::format("invalid type: floating point `{}`, expected {}",
                                 float_text(number.f), expected));
}

// Integer literals are accepted too; above 2^53 the cast may round them to a neighbouring double.
bool Reader::read_double(double& out) {
    Number number;
    if (!read_number(number, "f64")) return false;
    switch (number.kind) {
        case Number::Kind::Unsigned:
            out = static_cast<double>(number.u);
            break;
        case Number::Kind::Signed:
            out = static_cast<double>(number.i);
            break;
        case Number::Kind::Float:
            out = number.f;
            break;
    }
    return true;
}

std::string float_text(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    std::string out;
    if (std::signbit(value)) out.push_back('-');
    value = std::fabs(value);
    // The sign has already been written, so negative zero comes out as `-0.0`.
    if (value == 0) return out + "0.0";

    // The shortest digits that read back as the same number, and their decimal exponent.
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string_view scientific(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const std::size_t e = scientific.find('e');
    std::string digits;
    for (const char c : scientific.substr(0, e)) {
        if (c != '.') digits.push_back(c);
    }
    int exponent = 0;
    // The integer conversion accepts a minus sign but not a plus, so a plus is stepped over first.
    std::from_chars(scientific.data() + e + (scientific[e + 1] == '+' ? 2 : 1),
                    scientific.data() + scientific.size(), exponent);
    const int length = static_cast<int>(digits.size());
    const int point = exponent + 1;  // digits before the decimal point

    // Whole numbers of up to 16 digits are padded with zeros: 1000 has the digits `1` and point 4,
    // giving `1000.0`. 1e16 would need 17 digits and is written as `1e16`.
    if (point >= length && point <= 16) {
        out += digits;
        out.append(static_cast<std::size_t>(point - length), '0');
        out += ".0";
    } else if (point > 0 && point <= 16) {
        out += digits.substr(0, static_cast<std::size_t>(point));
        out += '.';
        out += digits.substr(static_cast<std::size_t>(point));
    } else if (point > -5 && point <= 0) {
        // Small fractions get their zeros back: 0.00015 has the digits `15` and point -3, so three
        // zeros go in. 0.00001 is the smallest power of ten written this way; 1e-6 takes the
        // exponent form.
        out += "0.";
        out.append(static_cast<std::size_t>(-point), '0');
        out += digits;
    } else {
        out += digits[0];
        // A single digit stands without a decimal point, as in `1e30`, while 1.5e-7 keeps its
        // point.
        if (length > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'e';
        out += std::to_string(exponent);
    }
    return out;
}

}  // namespace daredove::json
