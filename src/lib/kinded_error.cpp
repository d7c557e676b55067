/*
 * Builds the sentence in one pass from left to right, so braces inside the inserted text are
 * copied and never filled in turn.
 */
#include "lib/kinded_error.hpp"

namespace daredove {

std::string fill_sentence(std::string_view pattern, std::string (*shown)(std::string_view),
                          std::string_view text, std::uint16_t status) {
    constexpr std::string_view kText = "{text}";
    constexpr std::string_view kStatus = "{status}";
    std::string out;
    while (!pattern.empty()) {
        if (pattern.starts_with(kText)) {
            out += shown != nullptr ? shown(text) : std::string(text);
            pattern.remove_prefix(kText.size());
        } else if (pattern.starts_with(kStatus)) {
            out += std::to_string(status);
            pattern.remove_prefix(kStatus.size());
        } else {
            // An unknown or unclosed brace also lands here, byte by byte: "{x}" comes out as
            // "{x}".
            out += pattern.front();
            pattern.remove_prefix(1);
        }
    }
    return out;
}

}  // namespace daredove
