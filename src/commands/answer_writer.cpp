/*
 * Builds JSON text by appending to one buffer, with commas placed by the writer and nesting left
 * to the caller. Each value or key first calls separate, which decides on the comma from the
 * innermost container's flag and from whether a key was just written.
 */
#include "commands/answer_writer.hpp"

#include <fmt/format.h>

namespace daredove {

namespace {

void append_escaped(std::string& out, std::string_view text) {
    out.push_back('"');
    for (const char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    out += fmt::format("\\u{:04x}", static_cast<unsigned>(c));
                } else {
                    out.push_back(c);
                }
        }
    }
    out.push_back('"');
}

}  // namespace

// For {"a":1,"b":2}, key a finds the flag false and sets it, 1 merely clears after_key_, and key b
// finds the flag true and writes the comma. At top level there is no flag, so no comma.
void AnswerWriter::separate() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (!filled_.empty()) {
        if (filled_.back()) buffer_.push_back(',');
        filled_.back() = true;
    }
}

// The comma is settled before the push, because the new container is itself a value of its parent.
void AnswerWriter::open(char bracket) {
    separate();
    buffer_.push_back(bracket);
    filled_.push_back(false);
}

// Needs a matching open: popping an empty vector is undefined, and the bracket's kind is not
// checked.
void AnswerWriter::close(char bracket) {
    buffer_.push_back(bracket);
    filled_.pop_back();
}

void AnswerWriter::key(std::string_view name) {
    separate();
    append_escaped(buffer_, name);
    buffer_.push_back(':');
    after_key_ = true;
}

void AnswerWriter::string(std::string_view text) {
    separate();
    append_escaped(buffer_, text);
}

void AnswerWriter::optional_string(const std::optional<std::string>& text) {
    if (text) {
        string(*text);
    } else {
        null();
    }
}

void AnswerWriter::number(std::uint64_t value) {
    separate();
    buffer_ += fmt::format("{}", value);
}

void AnswerWriter::signed_number(std::int64_t value) {
    separate();
    buffer_ += fmt::format("{}", value);
}

void AnswerWriter::boolean(bool value) {
    separate();
    buffer_ += value ? "true" : "false";
}

void AnswerWriter::null() {
    separate();
    buffer_ += "null";
}

std::string json_string(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    append_escaped(out, text);
    return out;
}

}  // namespace daredove
