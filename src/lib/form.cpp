/*
 * Encodes and decodes form data byte by byte, and finds one parameter in an address's query.
 * form_encode builds on form_encode_component, and query_param on form_decode.
 */
#include "lib/form.hpp"

#include "lib/hex.hpp"
#include "lib/utf8.hpp"

namespace daredove {

namespace {

bool stays_as_is(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '*' || c == '-' || c == '.' || c == '_';
}

}  // namespace

std::string form_encode_component(std::string_view text) {
    std::string encoded;
    encoded.reserve(text.size());
    for (char raw : text) {
        const auto c = static_cast<unsigned char>(raw);
        if (stays_as_is(c)) {
            encoded.push_back(raw);
        } else if (c == ' ') {
            encoded.push_back('+');
        } else {
            append_percent_encoded(encoded, c);
        }
    }
    return encoded;
}

std::string form_encode(const FormPairs& pairs) {
    std::string body;
    for (const auto& [key, value] : pairs) {
        // Even an empty pair adds "=", so the body is empty only before the first pair.
        if (!body.empty()) body.push_back('&');
        body += form_encode_component(key);
        body.push_back('=');
        body += form_encode_component(value);
    }
    return body;
}

std::string form_decode(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            bytes.push_back(' ');
        } else if (c == '%' && i + 2 < text.size() && hex_digit_value(text[i + 1]) >= 0 &&
                   hex_digit_value(text[i + 2]) >= 0) {
            // "%2B" gives 2 * 16 + 11 = 43, a "+" that is not turned into a space.
            bytes.push_back(
                static_cast<char>(hex_digit_value(text[i + 1]) * 16 + hex_digit_value(text[i + 2])));
            i += 2;
        } else {
            bytes.push_back(c);
        }
    }
    // Checked only once all bytes are joined, since one character may span several escapes, as in
    // "%C3%A9".
    return utf8_lossy(bytes);
}

std::optional<std::string> query_param(std::string_view url, std::string_view name) {
    const auto mark = url.find('?');
    if (mark == std::string_view::npos) return std::nullopt;
    std::string_view query = url.substr(mark + 1);
    query = query.substr(0, query.find('#'));
    while (!query.empty()) {
        const auto end = query.find('&');
        // Split before decoding, so an encoded "&" or "=" stays inside its key or value.
        const std::string_view piece = query.substr(0, end);
        query = end == std::string_view::npos ? std::string_view{} : query.substr(end + 1);
        if (piece.empty()) continue;
        const auto equals = piece.find('=');
        const std::string key = form_decode(piece.substr(0, equals));
        if (key != name) continue;
        // A key without "=" is present with an empty value, unlike a missing key. Only the first
        // "=" separates: "a=b=c" gives "b=c".
        return equals == std::string_view::npos ? std::string() : form_decode(piece.substr(equals + 1));
    }
    return std::nullopt;
}

}  // namespace daredove
