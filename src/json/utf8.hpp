// UTF-8 checks shared by the reader and the writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace daredove::json {

// Appends the code point (below U+110000, not a surrogate) in UTF-8.
void append_utf8(std::string& out, std::uint32_t code);

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0 when it is not one
// (overlong forms, surrogates and code points above U+10FFFF are not well formed).
std::size_t utf8_sequence_length(std::string_view text);

bool is_valid_utf8(std::string_view text);

}  // namespace daredove::json
