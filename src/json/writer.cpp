#include "json/writer.hpp"

#include <fmt/format.h>

#include <cmath>

#include "json/reader.hpp"
#include "lib/utf8.hpp"

namespace daredove::json {

namespace {

// The short escape of a character, or nullptr when it has none in this form.
const char* short_escape(unsigned char c, Quoting quoting) {
    switch (c) {
        case '"':
            return "\\\"";
        case '\\':
            return "\\\\";
        case '\n':
            return "\\n";
        case '\r':
            return "\\r";
        case '\t':
            return "\\t";
        case '\b':
            return quoting == Quoting::Json ? "\\b" : nullptr;
        case '\f':
            return quoting == Quoting::Json ? "\\f" : nullptr;
        case '\0':
            return quoting == Quoting::Message ? "\\0" : nullptr;
        default:
            return nullptr;
    }
}

}  // namespace

void append_quoted(std::string& out, std::string_view value, Quoting quoting) {
    static constexpr char hex[] = "0123456789abcdef";
    const bool json = quoting == Quoting::Json;
    std::string repaired;
    if (json && !is_valid_utf8(value)) {
        repaired = utf8_lossy(value);
        value = repaired;
    }
    out.push_back('"');
    for (const char ch : value) {
        const auto c = static_cast<unsigned char>(ch);
        if (const char* escape = short_escape(c, quoting)) {
            out += escape;
        } else if (c < 0x20 && json) {
            out += "\\u00";
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0xF]);
        } else if (c < 0x20 || (c == 0x7f && !json)) {
            out += fmt::format("\\u{{{:x}}}", c);
        } else {
            out.push_back(ch);
        }
    }
    out.push_back('"');
}

void Writer::new_line() {
    out_.push_back('\n');
    out_.append(2 * counts_.size(), ' ');
}

void Writer::before_value() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (counts_.empty()) return;
    if (counts_.back()++ > 0) out_.push_back(',');
    if (style_ == Style::Pretty) new_line();
}

void Writer::null() {
    before_value();
    out_ += "null";
}

void Writer::boolean(bool value) {
    before_value();
    out_ += value ? "true" : "false";
}

void Writer::unsigned_integer(std::uint64_t value) {
    before_value();
    out_ += fmt::format("{}", value);
}

void Writer::signed_integer(std::int64_t value) {
    before_value();
    out_ += fmt::format("{}", value);
}

void Writer::floating(double value) {
    before_value();
    out_ += std::isfinite(value) ? float_text(value) : "null";
}

void Writer::string(std::string_view value) {
    before_value();
    append_quoted(out_, value);
}

void Writer::begin_object() {
    before_value();
    out_.push_back('{');
    counts_.push_back(0);
}

void Writer::key(std::string_view name) {
    if (counts_.back()++ > 0) out_.push_back(',');
    if (style_ == Style::Pretty) new_line();
    append_quoted(out_, name);
    out_ += style_ == Style::Pretty ? ": " : ":";
    after_key_ = true;
}

void Writer::end_object() {
    const std::size_t count = counts_.back();
    counts_.pop_back();
    if (count > 0 && style_ == Style::Pretty) new_line();
    out_.push_back('}');
}

void Writer::begin_array() {
    before_value();
    out_.push_back('[');
    counts_.push_back(0);
}

void Writer::end_array() {
    const std::size_t count = counts_.back();
    counts_.pop_back();
    if (count > 0 && style_ == Style::Pretty) new_line();
    out_.push_back(']');
}

}  // namespace daredove::json
