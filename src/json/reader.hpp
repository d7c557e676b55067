// A strict pull reader over one JSON text. It is the low level under the record layer
// (json/record.hpp); a custom Codec uses it directly. Every method returns false once the read
// has failed, and `error()` then holds the message with the place of the fault.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lib/error.hpp"

namespace daredove::json {

struct ReadError {
    std::string message;  // e.g. "missing field `uuid`"
    std::size_t line = 0;
    std::size_t column = 0;

    // "{message} at line {line} column {column}"
    std::string text() const;
    // The launcher's error for a JSON file that cannot be read into its shape.
    DaredoveError to_error() const { return DaredoveError::json(JsonFailure{text()}); }
};

// What the next value is, judged by its first byte.
enum class Token { End, Null, Bool, Number, String, Array, Object, Other };

class Reader {
  public:
    explicit Reader(std::string_view text) : text_(text) {}

    // Skips white space and tells what comes next, consuming nothing else.
    Token peek();
    bool failed() const { return failed_; }
    const ReadError& error() const { return error_; }

    // Consumes a null when one comes next; `is_null` tells whether it did.
    bool read_null_if_present(bool& is_null);
    bool read_bool(bool& out);
    // Only from an integer literal within [0, max]; `expected` names the type ("u32").
    bool read_unsigned(std::uint64_t& out, std::uint64_t max, std::string_view expected);
    bool read_signed(std::int64_t& out, std::int64_t min, std::int64_t max,
                     std::string_view expected);
    bool read_double(double& out);
    // A number as written: an integer literal that fits 64 bits keeps its integer kind.
    struct Number {
        enum class Kind { Unsigned, Signed, Float } kind = Kind::Unsigned;
        std::uint64_t u = 0;
        std::int64_t i = 0;
        double f = 0;
    };
    bool read_number(Number& out, std::string_view expected);
    bool read_string(std::string& out);
    // Skips one whole value of any shape, without recursion.
    bool skip_value();
    // The same, giving the value's exact text.
    bool skip_value(std::string_view& value_text);

    // Arrays and objects: begin, then next_* until `has` is false, then end. `expected` names
    // what the caller wanted in the type error when the value is not of that shape.
    struct Cursor {
        bool first = true;
    };
    bool begin_array(std::string_view expected);
    bool next_element(Cursor& cursor, bool& has);
    // Consumes the closing bracket; "trailing characters" if more elements follow.
    bool end_array();
    bool begin_object(std::string_view expected);
    // Reads the next key and its colon; the value is the caller's to read or skip.
    bool next_key(Cursor& cursor, std::string& key, bool& has);
    bool end_object();

    // Only white space may follow the document.
    bool finish();

    // Errors of the record layer; each returns false.
    // Describes the next value ("string \"x\"", "sequence"...) against `expected`.
    bool fail_invalid_type(std::string_view expected);
    bool fail_invalid_value(std::string_view unexpected, std::string_view expected);
    bool fail_invalid_length(std::size_t length, std::string_view expected);
    bool fail_missing_field(std::string_view key);
    // Placed just after the repeated key.
    bool fail_duplicate_field(std::string_view key);
    // A message of the caller's own, placed at the current position.
    bool fail(std::string message);

  private:
    bool at_end() const { return index_ >= text_.size(); }
    unsigned char byte() const { return static_cast<unsigned char>(text_[index_]); }
    void skip_white_space();
    bool fail_at(std::size_t index, std::string message);
    bool fail_here(std::string message) { return fail_at(index_, std::move(message)); }
    bool fail_peek(std::string message);
    bool parse_ident(std::string_view rest);
    // `convert` false only checks the literal's form (for a skipped value).
    bool parse_number(Number& out, bool convert = true);
    bool parse_string(std::string* out);
    bool parse_escape(std::string* out);
    bool parse_hex4(std::uint32_t& out);
    bool enter();
    bool begin(Token kind, std::string_view expected);
    bool next_entry(Cursor& cursor, char close, bool& has);
    // A number of the right form but outside the caller's type.
    bool fail_number_range(const Number& number, std::string_view expected);
    // Describes the next value for a type error, consuming it when it is a scalar.
    bool describe_next(std::string& out);

    std::string_view text_;
    std::size_t index_ = 0;
    std::size_t after_key_ = 0;
    int depth_left_ = 128;
    bool failed_ = false;
    ReadError error_;
    std::string scratch_;
};

// Reads the object that comes next (`expected` names it in the type error when something else
// comes), handing each key in turn to `read_member(key)`, which reads or skips its value and
// returns false once it has failed. False once the read has failed.
template <class ReadMember>
bool read_object(Reader& reader, std::string_view expected, ReadMember&& read_member) {
    if (!reader.begin_object(expected)) return false;
    Reader::Cursor cursor;
    std::string key;
    for (;;) {
        bool has = false;
        if (!reader.next_key(cursor, key, has)) return false;
        if (!has) break;
        if (!read_member(key)) return false;
    }
    return reader.end_object();
}

// Which of an object's known keys `read_members` met.
template <std::size_t N>
struct Members {
    std::array<bool, N> seen{};
    std::size_t duplicate = N;  // the index of the key given twice, when that ended the read
};

// Reads the object that comes next, whose keys are known beforehand: the value of each member
// under `keys[index]` is read by `read_member(index)` (false once it has failed), and every
// other member is skipped with its whole value. A known key given twice fails before its
// second value is read ("duplicate field `k`", placed just after the key). False once the
// read has failed.
template <std::size_t N, class ReadMember>
bool read_members(Reader& reader, const std::array<std::string_view, N>& keys,
                  Members<N>& members, ReadMember&& read_member) {
    return read_object(reader, {}, [&](const std::string& key) {
        std::size_t index = 0;
        while (index < N && keys[index] != key) ++index;
        if (index == N) return reader.skip_value();
        if (members.seen[index]) {
            members.duplicate = index;
            return reader.fail_duplicate_field(keys[index]);
        }
        members.seen[index] = true;
        return static_cast<bool>(read_member(index));
    });
}

// The number as the reader's messages write it: "8.0", "1000.0", "1e30", "1.5e-7".
std::string float_text(double value);
// A text as the reader's messages quote it: in double quotes, with escapes.
std::string quoted_text(std::string_view text);

}  // namespace daredove::json
