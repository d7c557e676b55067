// Writes JSON text, compact ({"a":1,"b":[]}) or pretty: two spaces per level, every key and
// every element of a non-empty container on its own line, ": " after a key, empty containers as
// [] and {}, no newline after the last bracket. Strings are escaped as JSON requires (quotation
// mark, backslash, control characters) and everything else is written as UTF-8; a byte that is
// not UTF-8 is written as U+FFFD so that the output is always valid JSON.
//
// The console's answer writes tens of thousands of values at a time: the calls made for each
// (punctuation, keys, numbers) are inline, each a look at the room left and a store.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "json/decimal.hpp"
#include "json/open_text.hpp"

namespace daredove::json {

enum class Style { Compact, Pretty };

// How a text is quoted: as a JSON string literal, or as the reader's messages show a text (the
// same escapes but for "\0", and "\u{7f}" for the other control characters and DEL; the text is
// already valid UTF-8).
enum class Quoting { Json, Message };

// Appends `value` in double quotes, escaped as `quoting` says.
void append_quoted(std::string& out, std::string_view value, Quoting quoting = Quoting::Json);
void append_quoted(OpenText& out, std::string_view value, Quoting quoting = Quoting::Json);

// Whether a text is written in a JSON string as it stands: ASCII without control characters,
// quotation marks or backslashes.
constexpr bool is_plain_text(std::string_view text) {
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7e || c == '"' || c == '\\') return false;
    }
    return true;
}

class Writer {
  public:
    explicit Writer(Style style) : style_(style) {}

    void null() {
        before_value();
        out_.append("null");
    }
    void boolean(bool value) {
        before_value();
        out_.append(value ? std::string_view("true") : std::string_view("false"));
    }
    void unsigned_integer(std::uint64_t value) {
        before_value();
        append_integer(value);
    }
    void signed_integer(std::int64_t value) {
        before_value();
        append_integer(value);
    }
    // Non-finite numbers have no JSON form and are written as null.
    void floating(double value);
    void string(std::string_view value) {
        before_value();
        append_quoted(out_, value);
    }

    // A text that needs no escape (`is_plain_text`), one of a few names known beforehand (a
    // level, a state): copied between its quotes as it stands.
    void plain_string(std::string_view text) {
        before_value();
        out_.append('"');
        out_.append(text);
        out_.append('"');
    }

    void begin_object() { open('{'); }
    void key(std::string_view name);
    // A key that needs no escape (`is_plain_text`), as a record's keys are known to be when it is
    // compiled, given as `,"key":`: copied as it stands, without the comma before a container's
    // first member.
    void plain_key(std::string_view after_comma) {
        const bool first = counts_.back()++ == 0;
        if (style_ == Style::Pretty) {
            if (!first) out_.append(',');
            new_line();
            out_.append(after_comma.substr(1));
            out_.append(' ');
        } else if (first) {
            out_.append(after_comma.substr(1));
        } else {
            // Inline, the key's length is a constant: a copy of a few stores.
            out_.append(after_comma);
        }
        after_key_ = true;
    }
    void end_object() { close('}'); }
    void begin_array() { open('['); }
    void end_array() { close(']'); }

    // Room for this many bytes of text, for a writer that knows roughly how long its text is
    // (its strings counted at six times their bytes, each escaped at worst): a text that stays
    // within it is written into one buffer.
    void reserve(std::size_t bytes);

    std::string take() { return out_.take(); }

  private:
    void before_value() {
        if (after_key_) {
            after_key_ = false;
            return;
        }
        if (!counts_.empty()) before_key();
    }
    // The comma before every member of a container but its first.
    void before_key() {
        if (counts_.back()++ > 0) out_.append(',');
        if (style_ == Style::Pretty) new_line();
    }
    void open(char bracket) {
        before_value();
        out_.append(bracket);
        counts_.push_back(0);
    }
    void close(char bracket) {
        const std::size_t count = counts_.back();
        counts_.pop_back();
        if (count > 0 && style_ == Style::Pretty) new_line();
        out_.append(bracket);
    }
    template <class Integer>
    void append_integer(Integer value) {
        out_.ends_at(write_decimal(out_.room(longest_integer), value));
    }
    void new_line();

    Style style_;
    OpenText out_;
    std::vector<std::size_t> counts_;  // values written so far in each open container
    bool after_key_ = false;
};

// The room append_quoted asks for beyond six times the text (each byte escaped at worst): its
// quotes and its last store's reach. A writer's reserve leaves it, so that texts counted at
// worst are written into the buffer reserved for them.
inline constexpr std::size_t quoting_overhang = 16;

}  // namespace daredove::json
