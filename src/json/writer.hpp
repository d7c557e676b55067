// Writes JSON text, compact ({"a":1,"b":[]}) or pretty: two spaces per level, every key and
// every element of a non-empty container on its own line, ": " after a key, empty containers as
// [] and {}, no newline after the last bracket. Strings are escaped as JSON requires (quotation
// mark, backslash, control characters) and everything else is written as UTF-8; a byte that is
// not UTF-8 is written as U+FFFD so that the output is always valid JSON.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace daredove::json {

enum class Style { Compact, Pretty };

class Writer {
  public:
    explicit Writer(Style style) : style_(style) {}

    void null();
    void boolean(bool value);
    void unsigned_integer(std::uint64_t value);
    void signed_integer(std::int64_t value);
    // Non-finite numbers have no JSON form and are written as null.
    void floating(double value);
    void string(std::string_view value);

    void begin_object();
    void key(std::string_view name);
    void end_object();
    void begin_array();
    void end_array();

    // Room for this many bytes of text, for a writer that knows roughly how long its text is
    // (and the little more the escaping of a string asks for while it writes): a text that
    // stays within it is written into one buffer.
    void reserve(std::size_t bytes);

    const std::string& text() const { return out_; }
    std::string take() { return std::move(out_); }

  private:
    void before_value();
    void new_line();

    Style style_;
    std::string out_;
    std::vector<std::size_t> counts_;  // values written so far in each open container
    bool after_key_ = false;
};

// How a text is quoted: as a JSON string literal, or as the reader's messages show a text (the
// same escapes but for "\0", and "\u{7f}" for the other control characters and DEL; the text is
// already valid UTF-8).
enum class Quoting { Json, Message };

// Appends `value` in double quotes, escaped as `quoting` says.
void append_quoted(std::string& out, std::string_view value, Quoting quoting = Quoting::Json);

}  // namespace daredove::json
