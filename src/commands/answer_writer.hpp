// Writes a command's compact JSON answer into one growable buffer: no spaces or line breaks,
// keys in the order they are written, strings escaped as JSON requires.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace daredove {

class AnswerWriter {
  public:
    AnswerWriter() { buffer_.reserve(128); }

    void begin_object() { open('{'); }
    void end_object() { close('}'); }
    void begin_array() { open('['); }
    void end_array() { close(']'); }
    void key(std::string_view name);

    void string(std::string_view text);
    void optional_string(const std::optional<std::string>& text);
    void number(std::uint64_t value);
    void signed_number(std::int64_t value);
    void boolean(bool value);
    void null();

    std::string take() { return std::move(buffer_); }

  private:
    void open(char bracket);
    void close(char bracket);
    void separate();

    std::string buffer_;
    // Per open container: whether a value has been written (a comma comes before the next).
    std::vector<bool> filled_;
    bool after_key_ = false;
};

// A JSON string literal of the text, escaped the same way.
std::string json_string(std::string_view text);

}  // namespace daredove
