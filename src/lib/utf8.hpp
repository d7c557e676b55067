// UTF-8 checks and repair for texts that come from disk or the network.
#pragma once

#include <string>
#include <string_view>

namespace daredove {

bool is_valid_utf8(std::string_view bytes);

// The bytes with every maximal invalid sequence replaced by one U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace daredove
