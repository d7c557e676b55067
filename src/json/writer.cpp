#include "json/writer.hpp"


#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "json/reader.hpp"
#include "lib/utf8.hpp"

namespace daredove::json {

namespace {

// The short escape of a character, or nullptr when it has none in this form.
constexpr const char* short_escape(unsigned char c, Quoting quoting) {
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

// What each byte is to the scan below: escaped in a JSON string, escaped in a message, above
// ASCII.
constexpr unsigned char escaped_in_json = 1, escaped_in_message = 2, above_ascii = 4;
constexpr std::array<unsigned char, 256> byte_kinds = [] {
    std::array<unsigned char, 256> kinds{};
    for (int c = 0; c < 0x20; ++c) kinds[c] = escaped_in_json | escaped_in_message;
    kinds['"'] = kinds['\\'] = escaped_in_json | escaped_in_message;
    kinds[0x7f] = escaped_in_message;
    for (int c = 0x80; c < 0x100; ++c) kinds[c] = above_ascii;
    return kinds;
}();

// Where the next byte that needs an escape lies, from `at` on (the end when there is none): a
// control character, a quotation mark, a backslash, DEL in the message form, and with
// `stop_above_ascii` a byte above 0x7f too. Looked for 16 bytes at a time: a game's log lines
// are mostly plain text.
std::size_t next_escaped(std::string_view text, std::size_t at, bool json, bool stop_above_ascii) {
    const char* const begin = text.data();
    const std::size_t size = text.size();
    const unsigned char wanted = static_cast<unsigned char>(
        (json ? escaped_in_json : escaped_in_message) | (stop_above_ascii ? above_ascii : 0));
#if defined(__SSE2__)
    if (size >= 16) {
        const __m128i last_control = _mm_set1_epi8(0x1f);
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i backslash = _mm_set1_epi8('\\');
        const __m128i del = _mm_set1_epi8(json ? '"' : 0x7f);
        const __m128i high = _mm_set1_epi8(stop_above_ascii ? static_cast<char>(0x80) : 0);
        const auto found_in = [&](const char* from) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
            const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(chunk, last_control), chunk);
            const __m128i marks = _mm_or_si128(_mm_cmpeq_epi8(chunk, quote),
                                               _mm_or_si128(_mm_cmpeq_epi8(chunk, backslash),
                                                            _mm_cmpeq_epi8(chunk, del)));
            return static_cast<unsigned>(_mm_movemask_epi8(
                _mm_or_si128(_mm_or_si128(control, marks), _mm_and_si128(chunk, high))));
        };
        for (; size - at >= 16; at += 16) {
            if (const unsigned bits = found_in(begin + at); bits != 0) return at + __builtin_ctz(bits);
        }
        if (at == size) return size;
        // The last few bytes: the 16 that end the text, those before `at` left out.
        const std::size_t last = size - 16;
        const unsigned bits = found_in(begin + last) & (~0u << (at - last));
        return bits != 0 ? last + __builtin_ctz(bits) : size;
    }
#endif
    for (; at < size; ++at) {
        if (byte_kinds[static_cast<unsigned char>(begin[at])] & wanted) return at;
    }
    return size;
}

// How a byte is written inside a string: as it is (length 0) or as its escape, at most 6 bytes.
struct Escape {
    char text[7];
    unsigned char length;
};
using EscapeTable = std::array<Escape, 256>;

constexpr EscapeTable escape_table(Quoting quoting) {
    constexpr char hex[] = "0123456789abcdef";
    const unsigned char wanted = quoting == Quoting::Json ? escaped_in_json : escaped_in_message;
    EscapeTable table{};
    for (int byte = 0; byte < 256; ++byte) {
        const auto c = static_cast<unsigned char>(byte);
        Escape& escape = table[c];
        if (!(byte_kinds[c] & wanted)) continue;
        if (const char* text = short_escape(c, quoting)) {
            escape = {{text[0], text[1]}, 2};
        } else if (quoting == Quoting::Json) {
            escape = {{'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]}, 6};
        } else if (c >> 4) {
            // The message form: \u{1b}, the code's digits without leading zeros.
            escape = {{'\\', 'u', '{', hex[c >> 4], hex[c & 0xF], '}'}, 6};
        } else {
            escape = {{'\\', 'u', '{', hex[c & 0xF], '}'}, 5};
        }
    }
    return table;
}

constexpr EscapeTable json_escapes = escape_table(Quoting::Json);
constexpr EscapeTable message_escapes = escape_table(Quoting::Message);

// The bytes escape_dense escapes between two looks at its room.
constexpr std::size_t dense_piece = 256;

// Escapes a stretch where bytes that need an escape lie close together (colour codes, text made
// of control bytes), byte by byte through the table, straight into `out` a few hundred bytes at
// a time, until 8 plain bytes in a row (where the scan 16 bytes at a time pays again), the end,
// or, with `stop_above_ascii`, a byte above ASCII. Answers where it stopped.
std::size_t escape_dense(std::string& out, std::string_view value, std::size_t at, const EscapeTable& table,
                         bool stop_above_ascii) {
    bool back_to_scan = false;
    while (at < value.size() && !back_to_scan) {
        const std::size_t end = std::min(value.size(), at + dense_piece);
        const std::size_t from = out.size();
        out.resize_and_overwrite(from + sizeof(Escape) * (end - at), [&](char* text, std::size_t) {
            char* to = text + from;
            std::size_t plain_run = 0;
            for (; at < end; ++at) {
                const auto c = static_cast<unsigned char>(value[at]);
                if (stop_above_ascii && c > 0x7f) {
                    back_to_scan = true;
                    break;
                }
                const Escape& escape = table[c];
                if (escape.length == 0) {
                    *to++ = static_cast<char>(c);
                    if (++plain_run == 8) {
                        ++at;
                        back_to_scan = true;
                        break;
                    }
                    continue;
                }
                // The whole entry in one store: the room holds a full entry per byte.
                std::memcpy(to, &escape, sizeof(Escape));
                to += escape.length;
                plain_run = 0;
            }
            return static_cast<std::size_t>(to - text);
        });
    }
    return at;
}

// What escape_dense asks for beyond the text it has written: room for one piece escaped whole.
constexpr std::size_t dense_piece_room = sizeof(Escape) * dense_piece;

template <class Integer>
void append_integer(std::string& out, Integer value) {
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, written.ptr);
}

}  // namespace

void Writer::reserve(std::size_t bytes) { out_.reserve(bytes + dense_piece_room); }

void append_quoted(std::string& out, std::string_view value, Quoting quoting) {
    const bool json = quoting == Quoting::Json;
    // A JSON string is checked as UTF-8 from its first byte above ASCII on, the bytes before
    // being ASCII: most texts are, and need no check at all.
    bool check_utf8 = json;
    std::string repaired;
    out.push_back('"');
    // Runs of bytes that need no escape are copied at once.
    for (std::size_t at = 0; at < value.size();) {
        const std::size_t stop = next_escaped(value, at, json, check_utf8);
        out.append(value.data() + at, stop - at);
        if (stop == value.size()) break;
        const auto c = static_cast<unsigned char>(value[stop]);
        if (c > 0x7f) {
            check_utf8 = false;
            const std::string_view rest = value.substr(stop);
            if (!is_valid_utf8(rest)) {
                repaired = utf8_lossy(rest);
                value = repaired;
                at = 0;
            } else {
                at = stop;
            }
            continue;
        }
        at = escape_dense(out, value, stop, json ? json_escapes : message_escapes, check_utf8);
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
    append_integer(out_, value);
}

void Writer::signed_integer(std::int64_t value) {
    before_value();
    append_integer(out_, value);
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
