// UTF-8 checks and the lossy decoding that replaces invalid sequences with U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace daredove {

bool is_valid_utf8(std::string_view bytes);

// The bytes as UTF-8 text, each invalid sequence replaced by U+FFFD (maximal subparts, as the
// Unicode standard recommends).
std::string utf8_lossy(std::string_view bytes);

}  // namespace daredove
