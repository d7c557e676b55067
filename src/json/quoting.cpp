// A text in double quotes, escaped as a JSON string or as the reader's messages show it. The
// console's answer is mostly this: megabytes of log text, plain for the most part, sometimes
// dense with bytes to escape (colour codes). Both go through the same loop: 16 bytes looked at
// together, copied in one store when none needs an escape, else written byte by byte through a
// table of fixed-width escapes without a branch per byte.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "json/open_text.hpp"
#include "json/writer.hpp"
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

// Whether a byte is escaped: control characters, the quotation mark and the backslash in both
// forms, DEL in the message form too.
constexpr bool is_escaped(unsigned char c, Quoting quoting) {
    return c < 0x20 || c == '"' || c == '\\' || (quoting == Quoting::Message && c == 0x7f);
}

// How a byte is written inside a string, in 8 bytes: up to 7 bytes of text then, in the last
// byte, how many of them count. A plain byte is itself, of length 1. Every byte is written by
// one 8-byte store of its entry and an advance of its length, the bytes past the length being
// overwritten by what follows: no branch on what the byte is.
using Escape = std::uint64_t;
using EscapeTable = std::array<Escape, 256>;

constexpr Escape escape_entry(const char* text, unsigned length) {
    Escape entry = Escape{length} << 56;
    for (unsigned at = 0; at < length; ++at) {
        entry |= Escape{static_cast<unsigned char>(text[at])} << (8 * at);
    }
    return entry;
}

constexpr EscapeTable escape_table(Quoting quoting) {
    constexpr char hex[] = "0123456789abcdef";
    EscapeTable table{};
    for (int byte = 0; byte < 256; ++byte) {
        const auto c = static_cast<unsigned char>(byte);
        if (!is_escaped(c, quoting)) {
            const char plain[] = {static_cast<char>(c)};
            table[c] = escape_entry(plain, 1);
        } else if (const char* short_text = short_escape(c, quoting)) {
            table[c] = escape_entry(short_text, 2);
        } else if (quoting == Quoting::Json) {
            const char escape[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
            table[c] = escape_entry(escape, 6);
        } else if (c >> 4) {
            // The message form: \u{1b}, the code's digits without leading zeros.
            const char escape[] = {'\\', 'u', '{', hex[c >> 4], hex[c & 0xF], '}'};
            table[c] = escape_entry(escape, 6);
        } else {
            const char escape[] = {'\\', 'u', '{', hex[c & 0xF], '}'};
            table[c] = escape_entry(escape, 5);
        }
    }
    return table;
}

constexpr EscapeTable json_escapes = escape_table(Quoting::Json);
constexpr EscapeTable message_escapes = escape_table(Quoting::Message);

// The most bytes one byte of text becomes (\u00XX), and how far the last store of a string may
// reach past what it writes (an 8-byte entry of which one byte counts).
constexpr std::size_t widest_escape = 6;
constexpr std::size_t store_overhang = sizeof(Escape);
static_assert(2 + store_overhang <= quoting_overhang);

// One byte through the table: its entry stored whole, the text then ending after its length.
char* escape_byte(char* to, char c, const EscapeTable& table) {
    const Escape entry = table[static_cast<unsigned char>(c)];
    std::memcpy(to, &entry, sizeof entry);
    return to + (entry >> 56);
}

// `count` bytes written through the table, whatever they hold.
char* escape_bytes(char* to, const char* from, std::size_t count, const EscapeTable& table) {
    for (std::size_t at = 0; at < count; ++at) to = escape_byte(to, from[at], table);
    return to;
}

// A block of 16 bytes of which some need an escape, all through the table: a loop of a known
// count, unrolled, has no branch at all.
char* escape_block(char* to, const char* from, const EscapeTable& table) {
#pragma GCC unroll 16
    for (std::size_t at = 0; at < 16; ++at) to = escape_byte(to, from[at], table);
    return to;
}

template <class Word>
void copy_word(char* to, const char* from) {
    Word word;
    std::memcpy(&word, from, sizeof word);
    std::memcpy(to, &word, sizeof word);
}

// Fewer than 16 bytes copied as two words that overlap (or three bytes that may), rather than
// through a call to memcpy of a length it knows nothing of: a string's last bytes, a short text.
void copy_short(char* to, const char* from, std::size_t count) {
    if (count >= 8) {
        copy_word<std::uint64_t>(to, from);
        copy_word<std::uint64_t>(to + count - 8, from + count - 8);
    } else if (count >= 4) {
        copy_word<std::uint32_t>(to, from);
        copy_word<std::uint32_t>(to + count - 4, from + count - 4);
    } else if (count > 0) {
        to[0] = from[0];
        to[count / 2] = from[count / 2];
        to[count - 1] = from[count - 1];
    }
}

// Where the quoting of one piece of text stopped: what was written up to `to`, and the text
// read up to `at`.
struct Progress {
    char* to;
    std::size_t at;
};

#if defined(__SSE2__)

// The bytes of a 16-byte block that need an escape, one bit each. `del` is DEL in the message
// form, the quotation mark again in JSON.
unsigned escaped_bits(__m128i block, __m128i del) {
    // No unsigned comparison in SSE2: a byte is at most 0x1f when the smaller of it and 0x1f is it.
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(block, _mm_set1_epi8(0x1f)), block);
    const __m128i marks = _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('"')),
                                       _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('\\')),
                                                    _mm_cmpeq_epi8(block, del)));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(control, marks)));
}

// The 1 to 15 bytes from `from` spread over a block, each lane one of them (some twice), loaded
// as words that overlap: a short text has no 16 bytes to load, and what lies past it may be
// another allocation. Enough to tell whether any needs an escape or is above ASCII.
__m128i short_block(const char* from, std::size_t count) {
    if (count >= 8) {
        std::int64_t first, last;
        std::memcpy(&first, from, 8);
        std::memcpy(&last, from + count - 8, 8);
        return _mm_set_epi64x(last, first);
    }
    std::int32_t first, last;
    if (count >= 4) {
        std::memcpy(&first, from, 4);
        std::memcpy(&last, from + count - 4, 4);
    } else {
        const auto byte = [&](std::size_t at) { return std::int32_t{static_cast<unsigned char>(from[at])}; };
        first = last = byte(0) | byte(count / 2) << 8 | byte(count - 1) << 16 | byte(0) << 24;
    }
    return _mm_set_epi32(last, first, last, first);
}

// Quotes text[at, end), 16 bytes at a time then the last few, into `to`, which has room for
// them escaped at worst and `store_overhang` more. With
// `stop_above_ascii`, stops before the first block that holds a byte above ASCII, for its
// caller to check the text's UTF-8 from there. `end - at` is a multiple of 16 unless `end` is
// the end of the text.
Progress quote_piece(char* to, std::string_view text, std::size_t at, std::size_t end,
                     const EscapeTable& table, bool message, bool stop_above_ascii) {
    const char* const from = text.data();
    const __m128i del = _mm_set1_epi8(message ? 0x7f : '"');
    for (; end - at >= 16; at += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at));
        if (stop_above_ascii && _mm_movemask_epi8(block) != 0) return {to, at};
        const unsigned bits = escaped_bits(block, del);
        if (bits == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to), block);
            to += 16;
            continue;
        }
        to = escape_block(to, from + at, table);
    }
    if (at == end) return {to, at};
    const std::size_t count = end - at;
    const __m128i last = short_block(from + at, count);
    if (stop_above_ascii && _mm_movemask_epi8(last) != 0) return {to, at};
    if (escaped_bits(last, del) == 0) {
        copy_short(to, from + at, count);
        return {to + count, end};
    }
    return {escape_bytes(to, from + at, count, table), end};
}

#else

// Without SSE2, byte by byte through the table.
Progress quote_piece(char* to, std::string_view text, std::size_t at, std::size_t end,
                     const EscapeTable& table, bool, bool stop_above_ascii) {
    for (; at < end; ++at) {
        if (stop_above_ascii && static_cast<unsigned char>(text[at]) > 0x7f) break;
        to = escape_byte(to, text[at], table);
    }
    return {to, at};
}

#endif

// The text quoted between two looks at the room left: a multiple of 16, and small enough that
// the room asked for a long text (six times it) is never much more than the text will take.
constexpr std::size_t quoted_piece = 64 * 1024;

void quote_checked_text(OpenText& out, std::string_view text, const EscapeTable& table, bool message);

// The text quoted a piece at a time, each into room for it escaped at worst. With `check_utf8`,
// what follows its first block above ASCII is checked as UTF-8 first.
void quote_text(OpenText& out, std::string_view text, const EscapeTable& table, bool message,
                bool check_utf8) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.size(), at + quoted_piece);
        const Progress progress = quote_piece(out.room(widest_escape * (end - at) + store_overhang),
                                              text, at, end, table, message, check_utf8);
        out.ends_at(progress.to);
        at = progress.at;
        if (at < end) return quote_checked_text(out, text.substr(at), table, message);
    }
}

// The rest of a text from its first block above ASCII: checked once, and repaired (U+FFFD for
// each byte that is not UTF-8) when it is not valid. Apart, so that the texts that never get
// here (most) do not pay for the repaired copy's place.
[[gnu::noinline]] void quote_checked_text(OpenText& out, std::string_view text, const EscapeTable& table,
                                          bool message) {
    if (is_valid_utf8(text)) return quote_text(out, text, table, message, false);
    quote_text(out, utf8_lossy(text), table, message, false);
}

}  // namespace

void append_quoted(OpenText& out, std::string_view value, Quoting quoting) {
    const bool message = quoting == Quoting::Message;
    out.append('"');
    // A JSON string is checked as UTF-8 from its first block above ASCII on, the bytes before
    // being ASCII: most texts are, and need no check at all. A message is valid UTF-8 already.
    quote_text(out, value, message ? message_escapes : json_escapes, message, !message);
    out.append('"');
}

void append_quoted(std::string& out, std::string_view value, Quoting quoting) {
    OpenText text(std::move(out));
    append_quoted(text, value, quoting);
    out = text.take();
}

}  // namespace daredove::json
