// Hexadecimal digits as the text formats write them: JSON escapes, percent-encoding.
#pragma once

#include <string>

namespace daredove {

// The value of one hexadecimal digit of either case; -1 for any other character.
constexpr int hex_digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Appends the byte percent-encoded: "%" and two upper-case hexadecimal digits.
inline void append_percent_encoded(std::string& out, unsigned char byte) {
    constexpr char digits[] = "0123456789ABCDEF";
    out.push_back('%');
    out.push_back(digits[byte >> 4]);
    out.push_back(digits[byte & 0x0F]);
}

}  // namespace daredove
