/*
 * Splits a typed server address into host and port, and tells IP literals from names.
 * split_host_port trims Unicode white space from both ends by decoding the UTF-8 text forwards,
 * then chooses by shape: brackets first, then exactly one colon, otherwise the whole text is the
 * host. Port text goes through parse_port, and whatever it rejects becomes the default port.
 */
#include "status/server_address.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <optional>

namespace daredove {

namespace {

// Decodes one UTF-8 sequence at `at`; an invalid byte counts as a one-byte non-space.
char32_t code_point_at(std::string_view text, std::size_t at, std::size_t& length) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t count = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3
                                       : (lead >> 3) == 0x1E ? 4 : 0;
    // A stray or cut-off sequence reports length 1, so callers always advance and never read past
    // the end; the value returned is not white space, so trimming stops there.
    if (count == 0 || at + count > text.size()) {
        length = 1;
        return 0xFFFD;
    }
    // The mask keeps the payload bits of the lead byte. For E2 80 89, count is 3 and the mask
    // 0x0F, leaving 2; the two following bytes make it 0x80, then 0x2009, a thin space.
    char32_t value = count == 1 ? lead : lead & (0x7F >> count);
    for (std::size_t i = 1; i < count; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            length = 1;
            return 0xFFFD;
        }
        value = (value << 6) | (byte(at + i) & 0x3F);
    }
    length = count;
    return value;
}

// Unicode's White_Space property.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

std::string_view trim_white_space(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t length = 0;
        if (!is_white_space(code_point_at(text, begin, length))) break;
        begin += length;
    }
    std::size_t end = begin;  // the end of the last non-space character
    // Scanning forwards avoids having to find character starts from the end. For " a b ", begin is
    // 1 and end finishes at 4, keeping the inner space; a text of spaces alone leaves both at its
    // size, giving an empty view.
    for (std::size_t at = begin; at < text.size();) {
        std::size_t length = 0;
        const bool space = is_white_space(code_point_at(text, at, length));
        at += length;
        if (!space) end = at;
    }
    return text.substr(begin, end - begin);
}

// At most one leading "+", then only digits, within 0 to 65535.
std::optional<std::uint16_t> parse_port(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        // Testing after each digit keeps the value under 655,360, so a long run of digits cannot
        // overflow.
        if (value > 65535) return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

ServerAddress with_port_text(std::string_view host, std::string_view port_text) {
    return {std::string(host), parse_port(port_text).value_or(default_minecraft_port)};
}

}  // namespace

ServerAddress split_host_port(std::string_view text) {
    text = trim_white_space(text);
    if (text.starts_with('[')) {
        const std::string_view rest = text.substr(1);
        const std::size_t close = rest.find(']');
        // With no closing bracket the rest is the host: "[::1" gives "::1" and the default port.
        if (close == std::string_view::npos) return {std::string(rest), default_minecraft_port};
        const std::string_view host = rest.substr(0, close);
        const std::string_view after = rest.substr(close + 1);
        // For "[::1]:25566" the text after the bracket is ":25566", and its colon is dropped
        // before parsing. Text that does not start with a colon is ignored.
        if (after.starts_with(':')) return with_port_text(host, after.substr(1));
        return {std::string(host), default_minecraft_port};
    }
    // Two or more colons mean a bare IPv6 address such as "::1", which must not be cut at a colon.
    // "name:" has one, and its empty port becomes the default.
    if (std::count(text.begin(), text.end(), ':') == 1) {
        const std::size_t colon = text.find(':');
        return with_port_text(text.substr(0, colon), text.substr(colon + 1));
    }
    return {std::string(text), default_minecraft_port};
}

bool is_ip_address(const std::string& host) {
    if (host.find('\0') != std::string::npos) return false;
    // Sixteen bytes hold an IPv6 address, the larger of the two results; only the success of the
    // parsing is used.
    unsigned char address[16];
    return ::inet_pton(AF_INET, host.c_str(), address) == 1 ||
           ::inet_pton(AF_INET6, host.c_str(), address) == 1;
}

}  // namespace daredove
