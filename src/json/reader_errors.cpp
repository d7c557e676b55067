// The record layer's errors, with the value met described as the messages write it.
#include <fmt/format.h>

#include "json/digits.hpp"
#include "json/reader.hpp"
#include "json/writer.hpp"

namespace daredove::json {

// Builds the messages for values that are well formed but not what the caller wanted, and records
// them through the same first-error-wins path as syntax faults. A type error first parses the
// value it met, so malformed input is reported as a syntax error instead. Scalars are consumed
// while being described, which places the error after them; arrays and objects are only named,
// which places it before their bracket.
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
    // The number is converted in full, so one too large for a double reports its range error and
    // not a type error.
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
    // Without this test a failed reader would go on consuming text just to describe it.
    if (failed_) return false;
    std::string unexpected;
    if (!describe_next(unexpected)) return false;
    // Asking for a boolean at the value of `{"a": "x"}` gives "invalid type: string "x", expected
    // a boolean" at column 9, the closing quote.
    return fail_here(fmt::format("invalid type: {}, expected {}", unexpected, expected));
}

bool Reader::fail_invalid_value(std::string_view unexpected, std::string_view expected) {
    // Placed at the current index, so a caller that has already consumed the value gets the column
    // of its last byte.
    return fail_here(fmt::format("invalid value: {}, expected {}", unexpected, expected));
}

bool Reader::fail_invalid_length(std::size_t length, std::string_view expected) {
    return fail_here(fmt::format("invalid length {}, expected {}", length, expected));
}

bool Reader::fail_missing_field(std::string_view key) {
    return fail_here(fmt::format("missing field `{}`", key));
}

bool Reader::fail_duplicate_field(std::string_view key) {
    // Uses the place saved by the latest key read, not the current index, so it fits only the key
    // just returned.
    return fail_at(after_key_, fmt::format("duplicate field `{}`", key));
}

bool Reader::fail(std::string message) { return fail_here(std::move(message)); }

std::string quoted_text(std::string_view text) {
    std::string out;
    append_quoted(out, text, Quoting::Message);
    return out;
}

}  // namespace daredove::json
