#include "json/reader.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <system_error>

#include "json/writer.hpp"
#include "lib/hex.hpp"
#include "lib/utf8.hpp"

namespace daredove::json {

std::string ReadError::text() const {
    return fmt::format("{} at line {} column {}", message, line, column);
}

namespace {

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// Appends a code point below U+110000 that is not a surrogate.
void append_utf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// Whether a literal whose conversion was out of range is too large (rather than too small):
// its first significant digit stands at or above the units place.
bool literal_overflows(std::string_view literal) {
    std::size_t i = 0;
    if (i < literal.size() && literal[i] == '-') ++i;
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
            if (exponent < 1'000'000) exponent = exponent * 10 + (literal[i] - '0');
        }
        if (negative) exponent = -exponent;
    }
    return magnitude + exponent > 0;
}

}  // namespace

void Reader::skip_white_space() {
    while (!at_end()) {
        const unsigned char c = byte();
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
        ++index_;
    }
}

Token Reader::peek() {
    skip_white_space();
    if (at_end()) return Token::End;
    switch (byte()) {
        case 'n':
            return Token::Null;
        case 't':
        case 'f':
            return Token::Bool;
        case '"':
            return Token::String;
        case '[':
            return Token::Array;
        case '{':
            return Token::Object;
        case '-':
            return Token::Number;
        default:
            return is_digit(byte()) ? Token::Number : Token::Other;
    }
}

bool Reader::fail_at(std::size_t index, std::string message) {
    if (failed_) return false;
    failed_ = true;
    std::size_t line = 1;
    std::size_t column = 0;
    const std::size_t end = std::min(index, text_.size());
    for (std::size_t i = 0; i < end; ++i) {
        if (text_[i] == '\n') {
            ++line;
            column = 0;
        } else {
            ++column;
        }
    }
    error_ = ReadError{std::move(message), line, column};
    return false;
}

bool Reader::fail_peek(std::string message) { return fail_at(index_ + 1, std::move(message)); }

bool Reader::parse_ident(std::string_view rest) {
    for (const char expected : rest) {
        if (at_end()) return fail_here("EOF while parsing a value");
        const char got = text_[index_++];
        if (got != expected) return fail_here("expected ident");
    }
    return true;
}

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
        if (!at_end() && is_digit(byte())) return fail_peek("invalid number");
    } else if (is_digit(first)) {
        significand = first - '0';
        while (!at_end() && is_digit(byte())) {
            const unsigned digit = byte() - '0';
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

    if (!convert) return true;
    if (!is_float) {
        if (!negative) {
            out = Number{Number::Kind::Unsigned, significand, 0, 0};
        } else if (significand != 0 && significand <= (std::uint64_t{1} << 63)) {
            out = Number{Number::Kind::Signed, 0, static_cast<std::int64_t>(0 - significand), 0};
        } else {
            out = Number{Number::Kind::Float, 0, 0, -static_cast<double>(significand)};
        }
        return true;
    }

    const std::string_view literal = text_.substr(start, index_ - start);
    double value = 0;
    const auto [end, code] =
        std::from_chars(literal.data(), literal.data() + literal.size(), value);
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

bool Reader::parse_hex4(std::uint32_t& out) {
    out = 0;
    for (int i = 0; i < 4; ++i) {
        if (at_end()) return fail_here("EOF while parsing a string");
        const int value = hex_digit_value(text_[index_]);
        ++index_;
        if (value < 0) return fail_here("invalid escape");
        out = out * 16 + static_cast<std::uint32_t>(value);
    }
    return true;
}

bool Reader::parse_escape(std::string* out) {
    if (at_end()) return fail_here("EOF while parsing a string");
    const char c = text_[index_++];
    char simple = 0;
    switch (c) {
        case '"':
            simple = '"';
            break;
        case '\\':
            simple = '\\';
            break;
        case '/':
            simple = '/';
            break;
        case 'b':
            simple = '\b';
            break;
        case 'f':
            simple = '\f';
            break;
        case 'n':
            simple = '\n';
            break;
        case 'r':
            simple = '\r';
            break;
        case 't':
            simple = '\t';
            break;
        case 'u':
            break;
        default:
            return fail_here("invalid escape");
    }
    if (simple != 0) {
        if (out) out->push_back(simple);
        return true;
    }
    std::uint32_t code = 0;
    if (!parse_hex4(code)) return false;
    if (code >= 0xDC00 && code <= 0xDFFF) return fail_here("lone leading surrogate in hex escape");
    if (code >= 0xD800 && code <= 0xDBFF) {
        if (at_end()) return fail_here("EOF while parsing a string");
        if (byte() != '\\') return fail_peek("unexpected end of hex escape");
        ++index_;
        if (at_end()) return fail_here("EOF while parsing a string");
        if (byte() != 'u') return fail_peek("unexpected end of hex escape");
        ++index_;
        std::uint32_t low = 0;
        if (!parse_hex4(low)) return false;
        if (low < 0xDC00 || low > 0xDFFF) return fail_here("lone leading surrogate in hex escape");
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    if (out) append_utf8(*out, code);
    return true;
}

bool Reader::parse_string(std::string* out) {
    for (;;) {
        const std::size_t start = index_;
        while (!at_end()) {
            const unsigned char c = byte();
            if (c == '"' || c == '\\' || c < 0x20) break;
            ++index_;
        }
        if (index_ > start) {
            // A quote or a backslash never stands inside a multi-byte sequence, so each run
            // can be checked on its own.
            const std::string_view run = text_.substr(start, index_ - start);
            if (!is_valid_utf8(run)) return fail_here("invalid unicode code point");
            if (out) out->append(run);
        }
        if (at_end()) return fail_here("EOF while parsing a string");
        const unsigned char c = byte();
        ++index_;
        if (c == '"') return true;
        if (c == '\\') {
            if (!parse_escape(out)) return false;
            continue;
        }
        return fail_here("control character (\\u0000-\\u001F) found while parsing a string");
    }
}

bool Reader::read_null_if_present(bool& is_null) {
    is_null = false;
    if (failed_) return false;
    if (peek() != Token::Null) return true;
    ++index_;
    if (!parse_ident("ull")) return false;
    is_null = true;
    return true;
}

bool Reader::read_bool(bool& out) {
    if (failed_) return false;
    const Token token = peek();
    if (token == Token::End) return fail_peek("EOF while parsing a value");
    if (token != Token::Bool) return fail_invalid_type("a boolean");
    out = byte() == 't';
    ++index_;
    return parse_ident(out ? "rue" : "alse");
}

bool Reader::read_number(Number& out, std::string_view expected) {
    if (failed_) return false;
    const Token token = peek();
    if (token == Token::End) return fail_peek("EOF while parsing a value");
    if (token != Token::Number) return fail_invalid_type(expected);
    return parse_number(out);
}

bool Reader::read_unsigned(std::uint64_t& out, std::uint64_t max, std::string_view expected) {
    Number number;
    if (!read_number(number, expected)) return false;
    if (number.kind == Number::Kind::Unsigned && number.u <= max) {
        out = number.u;
        return true;
    }
    return fail_number_range(number, expected);
}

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

bool Reader::read_string(std::string& out) {
    if (failed_) return false;
    const Token token = peek();
    if (token == Token::End) return fail_peek("EOF while parsing a value");
    if (token != Token::String) return fail_invalid_type("a string");
    ++index_;
    out.clear();
    return parse_string(&out);
}

bool Reader::skip_value(std::string_view& value_text) {
    if (failed_) return false;
    peek();
    const std::size_t start = index_;
    if (!skip_value()) return false;
    value_text = text_.substr(start, index_ - start);
    return true;
}

bool Reader::skip_value() {
    if (failed_) return false;
    std::vector<char> open;  // the enclosing brackets, innermost last
    for (;;) {
        // A value starts here.
        skip_white_space();
        if (at_end()) return fail_peek("EOF while parsing a value");
        const unsigned char c = byte();
        bool opened = false;
        switch (c) {
            case 'n':
                ++index_;
                if (!parse_ident("ull")) return false;
                break;
            case 't':
                ++index_;
                if (!parse_ident("rue")) return false;
                break;
            case 'f':
                ++index_;
                if (!parse_ident("alse")) return false;
                break;
            case '"':
                ++index_;
                if (!parse_string(nullptr)) return false;
                break;
            case '[':
            case '{':
                ++index_;
                open.push_back(static_cast<char>(c));
                opened = true;
                break;
            default: {
                if (c != '-' && !is_digit(c)) return fail_peek("expected value");
                Number ignored;
                if (!parse_number(ignored, false)) return false;
            }
        }
        // Close what ends here, then step over the comma before the next value.
        bool after_value = !opened;
        for (;;) {
            if (open.empty()) return true;
            const char frame = open.back();
            skip_white_space();
            if (at_end()) {
                return fail_peek(frame == '[' ? "EOF while parsing a list"
                                              : "EOF while parsing an object");
            }
            const char next = text_[index_];
            if (next == (frame == '[' ? ']' : '}')) {
                ++index_;
                open.pop_back();
                after_value = true;
                continue;
            }
            if (after_value) {
                if (next != ',') {
                    return fail_peek(frame == '[' ? "expected `,` or `]`" : "expected `,` or `}`");
                }
                ++index_;
            }
            break;
        }
        if (open.back() == '{') {
            skip_white_space();
            if (at_end()) return fail_peek("EOF while parsing an object");
            if (byte() != '"') return fail_peek("key must be a string");
            ++index_;
            if (!parse_string(nullptr)) return false;
            skip_white_space();
            if (at_end()) return fail_peek("EOF while parsing an object");
            if (byte() != ':') return fail_peek("expected `:`");
            ++index_;
        }
    }
}

bool Reader::enter() {
    if (--depth_left_ == 0) return fail_peek("recursion limit exceeded");
    return true;
}

bool Reader::begin(Token kind, std::string_view expected) {
    if (failed_) return false;
    const Token token = peek();
    if (token == Token::End) return fail_peek("EOF while parsing a value");
    if (token != kind) return fail_invalid_type(expected);
    if (!enter()) return false;
    ++index_;
    return true;
}

bool Reader::next_entry(Cursor& cursor, char close, bool& has) {
    has = false;
    if (failed_) return false;
    skip_white_space();
    if (at_end())
        return fail_peek(close == ']' ? "EOF while parsing a list" : "EOF while parsing an object");
    if (byte() == close) return true;
    if (!cursor.first) {
        if (byte() != ',') {
            return fail_peek(close == ']' ? "expected `,` or `]`" : "expected `,` or `}`");
        }
        ++index_;
        skip_white_space();
        if (at_end()) return fail_peek("EOF while parsing a value");
        if (byte() == close) return fail_peek("trailing comma");
    }
    cursor.first = false;
    has = true;
    return true;
}

bool Reader::begin_array(std::string_view expected) { return begin(Token::Array, expected); }

bool Reader::next_element(Cursor& cursor, bool& has) { return next_entry(cursor, ']', has); }

bool Reader::end_array() {
    if (failed_) return false;
    ++depth_left_;
    skip_white_space();
    if (at_end()) return fail_peek("EOF while parsing a list");
    if (byte() == ']') {
        ++index_;
        return true;
    }
    if (byte() == ',') {
        ++index_;
        skip_white_space();
        if (!at_end() && byte() == ']') return fail_peek("trailing comma");
    }
    return fail_peek("trailing characters");
}

bool Reader::begin_object(std::string_view expected) { return begin(Token::Object, expected); }

bool Reader::next_key(Cursor& cursor, std::string& key, bool& has) {
    if (!next_entry(cursor, '}', has) || !has) return !failed_;
    has = false;
    if (byte() != '"') return fail_peek("key must be a string");
    ++index_;
    key.clear();
    if (!parse_string(&key)) return false;
    skip_white_space();
    after_key_ = index_;
    if (at_end()) return fail_peek("EOF while parsing an object");
    if (byte() != ':') return fail_peek("expected `:`");
    ++index_;
    has = true;
    return true;
}

bool Reader::end_object() {
    if (failed_) return false;
    ++depth_left_;
    skip_white_space();
    if (at_end()) return fail_peek("EOF while parsing an object");
    if (byte() == '}') {
        ++index_;
        return true;
    }
    if (byte() == ',') return fail_peek("trailing comma");
    return fail_peek("trailing characters");
}

bool Reader::finish() {
    if (failed_) return false;
    skip_white_space();
    if (!at_end()) return fail_peek("trailing characters");
    return true;
}

bool Reader::describe_next(std::string& out) {
    skip_white_space();
    if (at_end()) return fail_peek("EOF while parsing a value");
    const unsigned char c = byte();
    switch (c) {
        case 'n':
            ++index_;
            if (!parse_ident("ull")) return false;
            out = "null";
            return true;
        case 't':
        case 'f':
            ++index_;
            if (!parse_ident(c == 't' ? "rue" : "alse")) return false;
            out = c == 't' ? "boolean `true`" : "boolean `false`";
            return true;
        case '"':
            ++index_;
            scratch_.clear();
            if (!parse_string(&scratch_)) return false;
            out = "string " + quoted_text(scratch_);
            return true;
        case '[':
            out = "sequence";
            return true;
        case '{':
            out = "map";
            return true;
        default:
            break;
    }
    if (c != '-' && !is_digit(c)) return fail_peek("expected value");
    Number number;
    if (!parse_number(number)) return false;
    switch (number.kind) {
        case Number::Kind::Unsigned:
            out = fmt::format("integer `{}`", number.u);
            break;
        case Number::Kind::Signed:
            out = fmt::format("integer `{}`", number.i);
            break;
        case Number::Kind::Float:
            out = fmt::format("floating point `{}`", float_text(number.f));
    }
    return true;
}

bool Reader::fail_invalid_type(std::string_view expected) {
    if (failed_) return false;
    std::string unexpected;
    if (!describe_next(unexpected)) return false;
    return fail_here(fmt::format("invalid type: {}, expected {}", unexpected, expected));
}

bool Reader::fail_invalid_value(std::string_view unexpected, std::string_view expected) {
    return fail_here(fmt::format("invalid value: {}, expected {}", unexpected, expected));
}

bool Reader::fail_invalid_length(std::size_t length, std::string_view expected) {
    return fail_here(fmt::format("invalid length {}, expected {}", length, expected));
}

bool Reader::fail_missing_field(std::string_view key) {
    return fail_here(fmt::format("missing field `{}`", key));
}

bool Reader::fail_duplicate_field(std::string_view key) {
    return fail_at(after_key_, fmt::format("duplicate field `{}`", key));
}

bool Reader::fail(std::string message) { return fail_here(std::move(message)); }

std::string float_text(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    std::string out;
    if (std::signbit(value)) out.push_back('-');
    value = std::fabs(value);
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
    std::from_chars(scientific.data() + e + (scientific[e + 1] == '+' ? 2 : 1),
                    scientific.data() + scientific.size(), exponent);
    const int length = static_cast<int>(digits.size());
    const int point = exponent + 1;  // digits before the decimal point

    if (point >= length && point <= 16) {
        out += digits;
        out.append(static_cast<std::size_t>(point - length), '0');
        out += ".0";
    } else if (point > 0 && point <= 16) {
        out += digits.substr(0, static_cast<std::size_t>(point));
        out += '.';
        out += digits.substr(static_cast<std::size_t>(point));
    } else if (point > -5 && point <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-point), '0');
        out += digits;
    } else {
        out += digits[0];
        if (length > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'e';
        out += std::to_string(exponent);
    }
    return out;
}

std::string quoted_text(std::string_view text) {
    std::string out;
    append_quoted(out, text, Quoting::Message);
    return out;
}

}  // namespace daredove::json
