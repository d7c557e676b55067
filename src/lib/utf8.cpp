/*
 * Checks, repairs and cuts UTF-8 text, and replaces control characters with U+FFFD. Checking and
 * repair share `valid_sequence`, which gives either the length of a good sequence or the number of
 * bytes to skip after a bad one. The control functions match byte patterns directly and do not
 * need the rest of the text to be valid.
 */
#include "lib/utf8.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace daredove {

namespace {

// Length of the valid sequence starting at `at`, or 0 with `invalid_length` set to the
// length of the maximal prefix of a sequence that cannot be completed (at least 1).
std::size_t valid_sequence(std::string_view bytes, std::size_t at, std::size_t& invalid_length) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    unsigned char lead = byte(at);
    invalid_length = 1;
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xbf;  // allowed range of the second byte
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        // After E0, a second byte below A0 would make an overlong form; after ED, one above 9F
        // would make a surrogate (U+D800 to U+DFFF).
        if (lead == 0xe0) low = 0xa0;
        if (lead == 0xed) high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        // The same limits at four bytes: F0 with less than 90 is overlong, F4 with more than 8F
        // lies beyond U+10FFFF.
        if (lead == 0xf0) low = 0x90;
        if (lead == 0xf4) high = 0x8f;
    } else {
        // A continuation byte, C0, C1 or F5 and above cannot start a sequence, so just this one
        // byte is invalid.
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (at + i >= bytes.size()) return 0;
        unsigned char next = byte(at + i);
        bool ok = i == 1 ? (next >= low && next <= high) : (next >= 0x80 && next <= 0xbf);
        if (!ok) return 0;
        // The prefix is good up to here. For E2 82 41 the loop stops at 41 with a length of 2, so
        // `utf8_lossy` writes one U+FFFD for E2 82 and keeps the "A".
        invalid_length = i + 1;
    }
    return length;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
    std::size_t invalid_length = 0;
    for (std::size_t at = 0; at < bytes.size();) {
        // ASCII 32 then 8 bytes at a time: most text is ASCII.
        std::uint64_t words[4];
        if (at + sizeof words <= bytes.size()) {
            std::memcpy(words, bytes.data() + at, sizeof words);
            // Each non-ASCII byte has its top bit set, so a single test of the combined words
            // covers all 32 bytes.
            if (((words[0] | words[1] | words[2] | words[3]) & 0x8080808080808080ULL) == 0) {
                at += sizeof words;
                continue;
            }
        }
        if (at + sizeof words[0] <= bytes.size()) {
            std::memcpy(words, bytes.data() + at, sizeof words[0]);
            if ((words[0] & 0x8080808080808080ULL) == 0) {
                at += sizeof words[0];
                continue;
            }
        }
        std::size_t length = valid_sequence(bytes, at, invalid_length);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

std::string utf8_lossy(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    std::size_t invalid_length = 0;
    std::size_t valid_from = 0;  // the run of valid bytes not yet copied
    for (std::size_t at = 0; at < bytes.size();) {
        if (static_cast<unsigned char>(bytes[at]) < 0x80) {
            ++at;
            continue;
        }
        std::size_t length = valid_sequence(bytes, at, invalid_length);
        if (length == 0) {
            text.append(bytes.substr(valid_from, at - valid_from));
            text.append("\xef\xbf\xbd");
            at += invalid_length;
            valid_from = at;
        } else {
            at += length;
        }
    }
    text.append(bytes.substr(valid_from));
    return text;
}

std::size_t utf8_cut_length(std::string_view text, std::size_t bound) {
    if (bound >= text.size()) return text.size();
    std::size_t cut = bound;
    // For "é" (C3 A9) and a bound of 1, the byte at 1 is a continuation byte, so the cut moves
    // back to 0.
    for (int back = 0; back < 3 && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80;
         ++back) {
        --cut;
    }
    return cut;
}

std::size_t control_length(std::string_view text) {
    if (text.empty()) return 0;
    const auto byte = [&](std::size_t i) {
        // Reading past the end gives 0, which matches no later byte of the patterns below, so a
        // sequence cut short counts as no control character.
        return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u;
    };
    const unsigned first = byte(0);
    if (first < 0x20 || first == 0x7F) return 1;
    if (first == 0xC2 && byte(1) >= 0x80 && byte(1) <= 0x9F) return 2;  // C1
    if (first == 0xD8 && byte(1) == 0x9C) return 2;                     // U+061C
    if (first != 0xE2) return 0;
    const unsigned second = byte(1);
    const unsigned third = byte(2);
    const bool marks = second == 0x80 && (third == 0x8E || third == 0x8F);
    const bool embeddings = second == 0x80 && third >= 0xAA && third <= 0xAE;
    const bool isolates = second == 0x81 && third >= 0xA6 && third <= 0xA9;
    return marks || embeddings || isolates ? 3 : 0;
}

std::string with_controls_shown(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        if (const std::size_t length = control_length(text.substr(at)); length > 0) {
            shown += "\xEF\xBF\xBD";
            at += length;
        } else {
            // Copying byte by byte cannot split a character wrongly: no control pattern starts
            // with a continuation byte.
            shown += text[at++];
        }
    }
    return shown;
}

}  // namespace daredove
