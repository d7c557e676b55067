// Integers written in decimal for the JSON writer. As std::to_chars, two digits at a time from a
// table of "00" to "99", but a number of more than 8 digits is first cut into parts of 8, each
// then worked on in 32 bits: the console's answer writes 20,000 numbers, half of them
// timestamps of 13 digits, and std::to_chars takes them two digits at a time in 64 bits, each
// step waiting for the one before.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

namespace daredove::json {

namespace decimal {

constexpr std::array<char, 200> digit_pairs = [] {
    std::array<char, 200> pairs{};
    for (int n = 0; n < 100; ++n) {
        pairs[2 * n] = static_cast<char>('0' + n / 10);
        pairs[2 * n + 1] = static_cast<char>('0' + n % 10);
    }
    return pairs;
}();

inline void write_pair(char* to, std::uint32_t pair) { std::memcpy(to, &digit_pairs[2 * pair], 2); }

constexpr unsigned digit_count(std::uint32_t value) {
    unsigned count = 1;
    for (std::uint32_t bound = 10; count < 8 && value >= bound; bound *= 10) ++count;
    return count;
}

// A number below 10^8, without leading zeros.
inline char* write_short(char* to, std::uint32_t value) {
    char* const end = to + digit_count(value);
    char* at = end;
    for (; value >= 100; value /= 100) {
        at -= 2;
        write_pair(at, value % 100);
    }
    if (value >= 10) {
        write_pair(at - 2, value);
    } else {
        at[-1] = static_cast<char>('0' + value);
    }
    return end;
}

// A number below 10^8 as exactly 8 digits, its leading zeros too: two halves of four digits,
// each two pairs, none waiting for another.
inline char* write_eight(char* to, std::uint32_t value) {
    const std::uint32_t high = value / 10000, low = value % 10000;
    write_pair(to, high / 100);
    write_pair(to + 2, high % 100);
    write_pair(to + 4, low / 100);
    write_pair(to + 6, low % 100);
    return to + 8;
}

constexpr std::uint64_t eight_digits = 100'000'000;

}  // namespace decimal

// The most bytes an integer takes: -9223372036854775808, 18446744073709551615.
inline constexpr std::size_t longest_integer = 20;

// Writes `value` at `to`, answering the end.
inline char* write_decimal(char* to, std::uint64_t value) {
    using namespace decimal;
    if (value < eight_digits) return write_short(to, static_cast<std::uint32_t>(value));
    if (value < eight_digits * eight_digits) {
        to = write_short(to, static_cast<std::uint32_t>(value / eight_digits));
        return write_eight(to, static_cast<std::uint32_t>(value % eight_digits));
    }
    const std::uint64_t last_sixteen = value % (eight_digits * eight_digits);
    to = write_short(to, static_cast<std::uint32_t>(value / (eight_digits * eight_digits)));
    to = write_eight(to, static_cast<std::uint32_t>(last_sixteen / eight_digits));
    return write_eight(to, static_cast<std::uint32_t>(last_sixteen % eight_digits));
}

inline char* write_decimal(char* to, std::int64_t value) {
    if (value >= 0) return write_decimal(to, static_cast<std::uint64_t>(value));
    *to = '-';
    // The magnitude in unsigned arithmetic: that of the most negative has no signed form.
    return write_decimal(to + 1, std::uint64_t{0} - static_cast<std::uint64_t>(value));
}

}  // namespace daredove::json
