// Searches for a byte or a text in short texts, as the game's log lines are: the first bytes
// are looked at here, 16 at a time, before the library's memchr takes over, whose set-up costs
// more than the search itself over a few dozen bytes.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace daredove {

// The first `c` in `text` at or after `from`, or npos.
inline std::size_t find_byte(std::string_view text, char c, std::size_t from = 0) {
    if (from >= text.size()) return std::string_view::npos;
    const char* const begin = text.data();
    const char* at = begin + from;
    const char* const end = begin + text.size();
#if defined(__SSE2__)
    // Past this many bytes the text is not short, and memchr's wider steps pay for themselves.
    constexpr std::ptrdiff_t inline_bytes = 128;
    const char* const inline_end = end - at > inline_bytes ? at + inline_bytes : end;
    const __m128i needle = _mm_set1_epi8(c);
    for (; inline_end - at >= 16; at += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const int found = _mm_movemask_epi8(_mm_cmpeq_epi8(chunk, needle));
        if (found != 0) return static_cast<std::size_t>(at - begin) + __builtin_ctz(found);
    }
    if (at == inline_end && inline_end != end) {
        const void* found = std::memchr(at, c, static_cast<std::size_t>(end - at));
        return found ? static_cast<std::size_t>(static_cast<const char*>(found) - begin)
                     : std::string_view::npos;
    }
    // The last few bytes, when the text has 16: the 16 that end it, those before `at` left out.
    if (at < end && end - begin >= 16) {
        const char* const last = end - 16;
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(last));
        const unsigned found = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, needle))) &
                               (~0u << (at - last));
        return found != 0 ? static_cast<std::size_t>(last - begin) + __builtin_ctz(found)
                          : std::string_view::npos;
    }
#endif
    for (; at < end; ++at) {
        if (*at == c) return static_cast<std::size_t>(at - begin);
    }
    return std::string_view::npos;
}

// The first `needle` (not empty) in `text` at or after `from`, or npos.
inline std::size_t find_text(std::string_view text, std::string_view needle,
                             std::size_t from = 0) {
    for (std::size_t at = find_byte(text, needle[0], from); at != std::string_view::npos;
         at = find_byte(text, needle[0], at + 1)) {
        if (text.size() - at < needle.size()) return std::string_view::npos;
        if (text.compare(at, needle.size(), needle) == 0) return at;
    }
    return std::string_view::npos;
}

}  // namespace daredove
