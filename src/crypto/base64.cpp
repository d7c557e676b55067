/*
 * Encodes bytes as base64, either standard with padding or URL-style without, and strictly decodes
 * the standard padded form. The encoders share one routine that differs only by alphabet and
 * padding, and the decoding table is derived from the standard alphabet, so the two directions
 * agree.
 */
#include "crypto/base64.hpp"

#include <array>

namespace daredove {

namespace {

constexpr std::string_view standard_alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view url_alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string encode(std::span<const std::uint8_t> bytes, std::string_view alphabet, bool pad) {
    std::string text;
    // The full padded length, rounded up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8
    // characters.
    text.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Three bytes make 24 bits, read as four 6-bit indexes: "Man" is 0x4D616E, which gives 19,
        // 22, 5, 46 and so "TWFu".
        std::uint32_t group = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        text.push_back(alphabet[(group >> 18) & 63]);
        text.push_back(alphabet[(group >> 12) & 63]);
        text.push_back(alphabet[(group >> 6) & 63]);
        text.push_back(alphabet[group & 63]);
    }
    std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        // The missing bytes count as zero bits: a lone "M" becomes 0x4D0000 and is written "TQ==",
        // or "TQ" without padding.
        std::uint32_t group = bytes[i] << 16;
        if (rest == 2) group |= bytes[i + 1] << 8;
        text.push_back(alphabet[(group >> 18) & 63]);
        text.push_back(alphabet[(group >> 12) & 63]);
        if (rest == 2) text.push_back(alphabet[(group >> 6) & 63]);
        if (pad) text.append(rest == 2 ? "=" : "==");
    }
    return text;
}

constexpr std::array<int, 256> decoding_table() {
    std::array<int, 256> table{};
    // Zero cannot mark an invalid character, because it is the value of "A".
    for (int& value : table) value = -1;
    for (std::size_t i = 0; i < standard_alphabet.size(); ++i) {
        table[static_cast<unsigned char>(standard_alphabet[i])] = static_cast<int>(i);
    }
    return table;
}

}  // namespace

std::string base64_encode(std::span<const std::uint8_t> bytes) {
    return encode(bytes, standard_alphabet, true);
}

std::string base64_encode(std::string_view bytes) {
    return base64_encode(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::string base64url_encode_unpadded(std::span<const std::uint8_t> bytes) {
    return encode(bytes, url_alphabet, false);
}

std::optional<std::vector<std::uint8_t>> base64_decode_strict(std::string_view text) {
    static constexpr std::array<int, 256> table = decoding_table();
    // Unpadded text is refused here unless its length happens to be a multiple of 4. Empty text
    // passes and decodes to no bytes.
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t padding = 0;
    // The length check above guarantees at least four characters here, so looking at the second to
    // last is in range.
    if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;

    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        bool last = i + 4 == text.size();
        // Padding is accepted in the last group only; elsewhere all four characters must be in the
        // alphabet.
        std::size_t data_chars = last ? 4 - padding : 4;
        std::uint32_t group = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            int value = 0;
            if (j < data_chars) {
                value = table[static_cast<unsigned char>(text[i + j])];
                if (value < 0) return std::nullopt;  // also a "=" before the final pad
            }
            // Pad positions shift in zeros, so the decoded bytes sit at the same place in the
            // group whatever the padding.
            group = (group << 6) | static_cast<std::uint32_t>(value);
        }
        bytes.push_back(static_cast<std::uint8_t>(group >> 16));
        if (data_chars >= 3) bytes.push_back(static_cast<std::uint8_t>(group >> 8));
        if (data_chars == 4) bytes.push_back(static_cast<std::uint8_t>(group));
        // The bits beyond the encoded bytes must be zero, so each text has one decoding only.
        if (data_chars == 3 && (group & 0xff) != 0) return std::nullopt;
        // "TQ==" gives 0x4D0000 and passes, while "TR==" gives 0x4D1000, whose leftover bits are
        // not zero, and is refused.
        if (data_chars == 2 && (group & 0xffff) != 0) return std::nullopt;
    }
    return bytes;
}

}  // namespace daredove
