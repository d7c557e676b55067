// UTF-8 checks and repair for texts that come from disk or the network.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace daredove {

bool is_valid_utf8(std::string_view bytes);

// The bytes with every maximal invalid sequence replaced by one U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// The byte length of the Unicode White_Space character that starts at `at` (0 when none does).
std::size_t white_space_at(std::string_view text, std::size_t at);

// The text without the Unicode White_Space characters at both ends; the inside as it is.
std::string_view trim_white_space(std::string_view text);

}  // namespace daredove
