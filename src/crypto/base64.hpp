// Base64 in the standard alphabet (A-Z, a-z, 0-9, "+", "/"), read strictly: exactly the "="
// characters that complete the last group of four, the last character's unused bits zero, and
// nothing else (no line breaks, no white space, no URL-safe letters). Also the URL-safe
// alphabet without padding, for writing.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace daredove {

std::string base64_encode(std::span<const std::uint8_t> bytes);
std::string base64_encode(std::string_view bytes);
std::string base64url_encode_unpadded(std::span<const std::uint8_t> bytes);

// The decoded bytes, or none when the text is not strict standard Base64.
std::optional<std::vector<std::uint8_t>> base64_decode_strict(std::string_view text);

}  // namespace daredove
