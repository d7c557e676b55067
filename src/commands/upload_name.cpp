/*
 * Decodes the file name sent in an upload header: form-style escapes become bytes, and the bytes
 * become valid UTF-8.
 */
#include "commands/upload_name.hpp"

#include "lib/utf8.hpp"

namespace daredove {

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string decode_upload_name(std::optional<std::string_view> header) {
    if (!header) return {};
    for (const char c : *header) {
        const auto byte = static_cast<unsigned char>(c);
        // One byte outside printable ASCII, tab excepted, empties the whole name.
        if ((byte < 0x20 || byte > 0x7E) && byte != 0x09) return {};
    }
    // Cut before decoding, so an escaped "%26" can still put an ampersand in the name.
    const std::string_view raw = header->substr(0, header->find('&'));
    std::string bytes;
    bytes.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '+') {
            bytes.push_back(' ');
        } else if (raw[i] == '%' && i + 2 < raw.size() && hex_value(raw[i + 1]) >= 0 &&
                   hex_value(raw[i + 2]) >= 0) {
            bytes.push_back(static_cast<char>(hex_value(raw[i + 1]) * 16 + hex_value(raw[i + 2])));
            i += 2;
        } else {
            // An incomplete or malformed escape stays as written: "50%" remains "50%".
            bytes.push_back(raw[i]);
        }
    }
    // Converted only at the end, since one character may span several escapes, as in "%C3%A9".
    return utf8_lossy(bytes);
}

}  // namespace daredove
