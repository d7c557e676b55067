// A token the launcher keeps for a while (the Minecraft token of a session): its text in locked
// memory, zeroed when it goes, every copy alike. It reads and writes as a JSON string.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "auth/locked_memory.hpp"
#include "auth/wiping.hpp"
#include "json/record.hpp"

namespace daredove {

class SecretText {
  public:
    SecretText() = default;
    SecretText(const char* text) : text_(text) {}
    SecretText(std::string_view text) : text_(text) {}
    SecretText(const std::string& text) : text_(text) {}

    std::string_view view() const { return text_; }
    bool empty() const { return text_.empty(); }

    friend bool operator==(const SecretText&, const SecretText&) = default;
    // For test reports only: the launcher never prints a token.
    friend std::ostream& operator<<(std::ostream& out, const SecretText& secret) {
        return out << secret.view();
    }

  private:
    LockedString text_;
};

namespace json {

template <>
struct Codec<SecretText> {
    static bool read(Reader& reader, SecretText& value) {
        std::string text;
        const WipeAtExit wipe_text(text);
        if (!reader.read_string(text)) return false;
        value = SecretText(text);
        return true;
    }
    static void write(Writer& writer, const SecretText& value) { writer.string(value.view()); }
};

}  // namespace json
}  // namespace daredove
