/*
 * Carries the JSON writer's out-of-line steps: reserving, indenting, floats and escaped keys.
 */
#include "json/writer.hpp"

#include <cmath>

#include "json/reader.hpp"

namespace daredove::json {

void Writer::reserve(std::size_t bytes) { out_.reserve(bytes + quoting_overhang); }

void Writer::new_line() {
    out_.append('\n');
    // close() pops its count before calling this, so a closing bracket is indented one level less
    // than its members.
    const std::size_t indent = 2 * counts_.size();
    char* const to = out_.room(indent);
    std::memset(to, ' ', indent);
    out_.ends_at(to + indent);
}

void Writer::floating(double value) {
    before_value();
    out_.append(std::isfinite(value) ? float_text(value) : "null");
}

void Writer::key(std::string_view name) {
    before_key();
    append_quoted(out_, name);
    out_.append(style_ == Style::Pretty ? std::string_view(": ") : std::string_view(":"));
    // Makes before_value() add no comma, as before_key() has already counted this member.
    after_key_ = true;
}

}  // namespace daredove::json
