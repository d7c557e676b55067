// The reader's walk over a document: white space, what comes next, literals, arrays, objects,
// skipped values and the place of a fault. Numbers, strings and the type errors have files of
// their own.
#include "json/reader.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "json/digits.hpp"

namespace daredove::json {

// Pulls values one at a time out of a JSON text held as a view, moving a single index forward and
// never building a tree. The read calls look at the next byte after white space and then either
// consume the value or record an error. The first failure sets a flag that later reads test, so a
// caller may check once after a chain of calls. Containers are walked as begin, next until `has`
// is false, then end; the caller must consume each element's value between two next calls. Opening
// a container takes one level from a shared depth budget and ending it gives the level back.
std::string ReadError::text() const {
    return fmt::format("{} at line {} column {}", message, line, column);
}

void Reader::skip_white_space() {
    while (!at_end()) {
        const unsigned char c = byte();
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
        ++index_;
    }
}

// Judges by one byte, so a text such as `nope` counts as Null here and fails only when the
// literal's remaining letters are checked. Callers rely on the index standing on the value's first
// byte afterwards.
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

// `index` is the number of bytes taken as read, so the column is the count of bytes, not
// characters, since the last newline. Always returns false, so callers can return its result
// directly.
bool Reader::fail_at(std::size_t index, std::string message) {
    // The first error wins: a later one raised while callers unwind must not replace its message
    // or place.
    if (failed_) return false;
    failed_ = true;
    std::size_t line = 1;
    std::size_t column = 0;
    // A fault reported on the next byte lies one past the size when the text has ended, so the
    // count is clamped.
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

// Counting the next byte as read gives its column from one: in `[1 2]` the missing comma is found
// at index 3 and reported at column 4.
bool Reader::fail_peek(std::string message) { return fail_at(index_ + 1, std::move(message)); }

// The caller has already consumed the first letter, and `rest` holds the others. Nothing is
// checked after the last letter, so the x in `nullx` is left for the next call to reject.
bool Reader::parse_ident(std::string_view rest) {
    for (const char expected : rest) {
        if (at_end()) return fail_here("EOF while parsing a value");
        // The byte is consumed before the comparison so that the error falls on the wrong letter:
        // `nuxl` fails at column 3.
        const char got = text_[index_++];
        if (got != expected) return fail_here("expected ident");
    }
    return true;
}

bool Reader::read_null_if_present(bool& is_null) {
    is_null = false;
    if (failed_) return false;
    // True with `is_null` false means that another value, or the end of the text, comes next; only
    // white space was consumed, and the caller's next read deals with it.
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
    // Stored before the remaining letters are checked, so `out` may have changed even when the
    // call returns false.
    out = byte() == 't';
    ++index_;
    return parse_ident(out ? "rue" : "alse");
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
    // Called only to move past white space, so that the slice starts on the value's first byte.
    // The slice is a view into the reader's text and ends right after the value: `  [1, 2] ,`
    // gives `[1, 2]`.
    peek();
    const std::size_t start = index_;
    if (!skip_value()) return false;
    value_text = text_.substr(start, index_ - start);
    return true;
}

bool Reader::skip_value() {
    if (failed_) return false;
    // Nesting is kept on this heap stack instead of the call stack, and the depth budget of begin
    // is not touched, so skipped values may nest deeper than read ones.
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
                // Only the form is checked, so `1e999` can be skipped although reading it would be
                // out of range.
                Number ignored;
                if (!parse_number(ignored, false)) return false;
            }
        }
        // Close what ends here, then step over the comma before the next value.
        bool after_value = !opened;
        // One closing bracket may end several values in a row, hence the loop. For `[[],1]` the
        // inner `]` pops a frame, the comma is then consumed and the loop breaks to read 1; the
        // last `]` empties the stack and the skip is done.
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
            // Right after an opening bracket no comma is due, so the first element is reached
            // without one. After a comma a closing bracket is no longer accepted: `[1,]` goes on
            // to fail with "expected value".
            if (after_value) {
                if (next != ',') {
                    return fail_peek(frame == '[' ? "expected `,` or `]`" : "expected `,` or `}`");
                }
                ++index_;
            }
            break;
        }
        // Inside an object the key and colon are consumed here, so the outer loop always starts at
        // a value.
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
    // With a budget of 128, 127 containers may be open at once and the 128th fails.
    if (--depth_left_ == 0) return fail_peek("recursion limit exceeded");
    return true;
}

bool Reader::begin(Token kind, std::string_view expected) {
    if (failed_) return false;
    const Token token = peek();
    if (token == Token::End) return fail_peek("EOF while parsing a value");
    if (token != kind) return fail_invalid_type(expected);
    // The level is taken before the bracket is consumed, so the recursion error points at the
    // bracket itself.
    if (!enter()) return false;
    ++index_;
    return true;
}

// True with `has` false means the closing bracket is next; it is left in place for the end call to
// consume.
bool Reader::next_entry(Cursor& cursor, char close, bool& has) {
    has = false;
    if (failed_) return false;
    skip_white_space();
    if (at_end())
        return fail_peek(close == ']' ? "EOF while parsing a list" : "EOF while parsing an object");
    if (byte() == close) return true;
    // A comma is demanded only from the second entry on, so every container needs a fresh cursor.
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
    // Gives back the level taken when the container began; without this, sibling arrays would use
    // up the budget as if nested.
    ++depth_left_;
    skip_white_space();
    if (at_end()) return fail_peek("EOF while parsing a list");
    if (byte() == ']') {
        ++index_;
        return true;
    }
    // Reached when the caller stopped before the last element. After reading only the 1 of
    // `[1,2]`, the comma is stepped over and the error falls on the 2, at column 4.
    if (byte() == ',') {
        ++index_;
        skip_white_space();
        if (!at_end() && byte() == ']') return fail_peek("trailing comma");
    }
    return fail_peek("trailing characters");
}

bool Reader::begin_object(std::string_view expected) { return begin(Token::Object, expected); }

bool Reader::next_key(Cursor& cursor, std::string& key, bool& has) {
    // A false result from the step means the read has failed, while a closing brace gives true
    // with `has` false; testing the flag tells the two apart.
    if (!next_entry(cursor, '}', has) || !has) return !failed_;
    has = false;
    if (byte() != '"') return fail_peek("key must be a string");
    ++index_;
    key.clear();
    if (!parse_string(&key)) return false;
    skip_white_space();
    // Kept for the duplicate key error. Reading a nested object overwrites it, so that error must
    // be raised before the key's value is read.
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

}  // namespace daredove::json
