// Writes a command's compact JSON answer: no spaces or line breaks, keys in the order they are
// written, strings escaped as JSON requires. A thin face over the shared compact JSON writer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "json/writer.hpp"

namespace daredove {

class AnswerWriter {
  public:
    void begin_object() { writer_.begin_object(); }
    void end_object() { writer_.end_object(); }
    void begin_array() { writer_.begin_array(); }
    void end_array() { writer_.end_array(); }
    void key(std::string_view name) { writer_.key(name); }

    void string(std::string_view text) { writer_.string(text); }
    void optional_string(const std::optional<std::string>& text);
    void number(std::uint64_t value) { writer_.unsigned_integer(value); }
    void signed_number(std::int64_t value) { writer_.signed_integer(value); }
    void boolean(bool value) { writer_.boolean(value); }
    void null() { writer_.null(); }

    std::string take() { return writer_.take(); }

  private:
    json::Writer writer_{json::Style::Compact};
};

// A JSON string literal of the text.
std::string json_string(std::string_view text);

}  // namespace daredove
