/*
 * Finds white space at the ends of a UTF-8 text or between its words. Each function takes one
 * sequence at a time, sized from its lead byte or, from the end, by stepping back to it, and asks
 * `is_space_sequence` about it. The results are views into the caller's text, so its buffer must
 * outlive them.
 */
#include "lib/white_space.hpp"

#include <algorithm>
#include <optional>

namespace daredove {
namespace {

bool is_unicode_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// Only what the lead byte announces; `decode` checks the bytes themselves.
std::size_t sequence_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    return 2;
}

// The code point of a well-formed sequence of 1 to 3 bytes (every white-space character fits in
// 3); none for anything else, an overlong form or a stray continuation byte say, which is then
// never white space. Texts from outside (a signature file) are trimmed too.
std::optional<char32_t> decode(std::string_view sequence) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(sequence[i]); };
    if (sequence.size() == 1 && byte(0) < 0x80) return byte(0);
    // Leads C0 and C1 could only begin overlong forms, hence the start at C2.
    if (sequence.size() == 2 && byte(0) >= 0xC2 && byte(0) <= 0xDF && (byte(1) & 0xC0) == 0x80) {
        return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
    }
    if (sequence.size() == 3 && (byte(0) & 0xF0) == 0xE0 && (byte(1) & 0xC0) == 0x80 &&
        (byte(2) & 0xC0) == 0x80) {
        // E3 80 80 gives 3 << 12 = 0x3000, the ideographic space.
        const char32_t c = ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
        if (c >= 0x800) return c;  // not an overlong form
    }
    return std::nullopt;
}

bool is_space_sequence(std::string_view sequence) {
    const auto c = decode(sequence);
    return c && is_unicode_space(*c);
}

}  // namespace

std::string_view trim_start_unicode(std::string_view text) {
    while (!text.empty()) {
        // A sequence cut off by the end of the text is passed on shorter than its lead announces,
        // and `decode` refuses it.
        const std::size_t length =
            std::min(sequence_length(static_cast<unsigned char>(text[0])), text.size());
        if (!is_space_sequence(text.substr(0, length))) break;
        text.remove_prefix(length);
    }
    return text;
}

std::string_view trim_end_unicode(std::string_view text) {
    while (!text.empty()) {
        // Steps back to the lead of the last character. A longer run of continuation bytes gives a
        // piece of more than three bytes, which `decode` refuses, so trimming stops there.
        std::size_t start = text.size() - 1;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        const std::string_view last = text.substr(start);
        if (!is_space_sequence(last)) break;
        text.remove_suffix(last.size());
    }
    return text;
}

std::vector<std::string_view> split_unicode_words(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t word_start = std::string_view::npos;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t length =
            std::min(sequence_length(static_cast<unsigned char>(text[at])), text.size() - at);
        const bool space = is_space_sequence(text.substr(at, length));
        // A word is closed by the first space after it; further spaces find no open word, so no
        // empty piece is added.
        if (space && word_start != std::string_view::npos) {
            words.push_back(text.substr(word_start, at - word_start));
            word_start = std::string_view::npos;
        } else if (!space && word_start == std::string_view::npos) {
            word_start = at;
        }
        at += length;
    }
    // A text that does not end in white space still has its last word open.
    if (word_start != std::string_view::npos) words.push_back(text.substr(word_start));
    return words;
}

}  // namespace daredove
