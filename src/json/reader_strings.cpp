// String literals: runs checked as UTF-8, escapes and surrogate pairs.
#include <cstdint>

#include "json/reader.hpp"
#include "lib/hex.hpp"
#include "lib/utf8.hpp"

namespace daredove::json {

namespace {

// Appends a code point below U+110000 that is not a surrogate.
void append_utf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

}  // namespace

bool Reader::parse_hex4(std::uint32_t& out) {
    out = 0;
    for (int i = 0; i < 4; ++i) {
        if (at_end()) return fail_here("EOF while parsing a string");
        const int value = hex_digit_value(text_[index_]);
        // Stepped past before the check, so a bad digit is already consumed when the failure is
        // reported.
        ++index_;
        if (value < 0) return fail_here("invalid escape");
        // For `00e9` out goes 0, 0, 14, 233; four digits cannot exceed 0xFFFF.
        out = out * 16 + static_cast<std::uint32_t>(value);
    }
    return true;
}

// Decodes one escape, with index_ just past the backslash. A null out still runs every check and
// moves index_, but stores nothing.
bool Reader::parse_escape(std::string* out) {
    if (at_end()) return fail_here("EOF while parsing a string");
    const char c = text_[index_++];
    char simple = 0;
    switch (c) {
        case '"':
            simple = '"';
            break;
        case '\\':
            simple = '\\';
            break;
        case '/':
            simple = '/';
            break;
        case 'b':
            simple = '\b';
            break;
        case 'f':
            simple = '\f';
            break;
        case 'n':
            simple = '\n';
            break;
        case 'r':
            simple = '\r';
            break;
        case 't':
            simple = '\t';
            break;
        case 'u':
            break;
        default:
            return fail_here("invalid escape");
    }
    if (simple != 0) {
        if (out) out->push_back(simple);
        return true;
    }
    std::uint32_t code = 0;
    if (!parse_hex4(code)) return false;
    // A low half is accepted only further down, straight after its high half; let through here, it
    // would reach append_utf8 as a surrogate, which has no UTF-8 form.
    if (code >= 0xDC00 && code <= 0xDFFF) return fail_here("lone trailing surrogate in hex escape");
    if (code >= 0xD800 && code <= 0xDBFF) {
        if (at_end()) return fail_here("EOF while parsing a string");
        if (byte() != '\\') return fail_peek("unexpected end of hex escape");
        ++index_;
        if (at_end()) return fail_here("EOF while parsing a string");
        if (byte() != 'u') return fail_peek("unexpected end of hex escape");
        ++index_;
        std::uint32_t low = 0;
        if (!parse_hex4(low)) return false;
        if (low < 0xDC00 || low > 0xDFFF) return fail_here("lone leading surrogate in hex escape");
        // Each half gives ten bits: D83D and DE00 make 0x10000 + 0xF400 + 0x200 = 0x1F600.
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    if (out) append_utf8(*out, code);
    return true;
}

// Expects index_ just past the opening quote and leaves it past the closing one. Text is appended
// to out, which is not cleared, so a failure can leave the part read so far in it.
bool Reader::parse_string(std::string* out) {
    for (;;) {
        const std::size_t start = index_;
        while (!at_end()) {
            const unsigned char c = byte();
            // c is unsigned: as a signed char, bytes from 0x80 up would be negative and end the
            // run as control characters.
            if (c == '"' || c == '\\' || c < 0x20) break;
            ++index_;
        }
        if (index_ > start) {
            // A quote or a backslash never stands inside a multi-byte sequence, so each run
            // can be checked on its own.
            const std::string_view run = text_.substr(start, index_ - start);
            if (!is_valid_utf8(run)) return fail_here("invalid unicode code point");
            if (out) out->append(run);
        }
        if (at_end()) return fail_here("EOF while parsing a string");
        const unsigned char c = byte();
        ++index_;
        if (c == '"') return true;
        if (c == '\\') {
            if (!parse_escape(out)) return false;
            continue;
        }
        return fail_here("control character (\\u0000-\\u001F) found while parsing a string");
    }
}

}  // namespace daredove::json
