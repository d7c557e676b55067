#include "game/console/text.hpp"

#include <cstdint>

namespace daredove {
namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

// Length of the valid UTF-8 sequence at the start of `bytes`, or 0.
std::size_t valid_sequence(std::string_view bytes, char32_t* code_point) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    unsigned char lead = byte(0);
    if (lead < 0x80) {
        *code_point = lead;
        return 1;
    }
    std::size_t length;
    char32_t value;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (bytes.size() < length) {
        // A truncated sequence is invalid as a whole only up to its valid prefix; the caller
        // replaces the maximal invalid prefix, so report how far it is well-formed.
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        unsigned char b = byte(i);
        unsigned char lo = i == 1 ? low : 0x80, hi = i == 1 ? high : 0xBF;
        if (b < lo || b > hi) return 0;
        value = (value << 6) | (b & 0x3F);
    }
    *code_point = value;
    return length;
}

// How many bytes one replacement character stands for: the longest prefix of a sequence that
// could still have been valid (the "maximal subpart"), at least one byte.
std::size_t invalid_prefix(std::string_view bytes) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    unsigned char lead = byte(0);
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 1;
    }
    std::size_t i = 1;
    for (; i < length && i < bytes.size(); ++i) {
        unsigned char b = byte(i);
        unsigned char lo = i == 1 ? low : 0x80, hi = i == 1 ? high : 0xBF;
        if (b < lo || b > hi) break;
    }
    return i;
}

bool is_unicode_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    while (!bytes.empty()) {
        char32_t ignored;
        std::size_t length = valid_sequence(bytes, &ignored);
        if (length > 0) {
            text.append(bytes.substr(0, length));
            bytes.remove_prefix(length);
        } else {
            text.append(replacement);
            bytes.remove_prefix(invalid_prefix(bytes));
        }
    }
    return text;
}

std::string_view trim_start_unicode(std::string_view text) {
    while (!text.empty()) {
        char32_t c;
        std::size_t length = valid_sequence(text, &c);
        if (length == 0 || !is_unicode_space(c)) break;
        text.remove_prefix(length);
    }
    return text;
}

std::string_view trim_end_unicode(std::string_view text) {
    while (!text.empty()) {
        // Step back to the start of the last character.
        std::size_t start = text.size() - 1;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80 &&
               text.size() - start < 4) {
            --start;
        }
        char32_t c;
        std::string_view last = text.substr(start);
        if (valid_sequence(last, &c) != last.size() || !is_unicode_space(c)) break;
        text.remove_suffix(last.size());
    }
    return text;
}

}  // namespace daredove
