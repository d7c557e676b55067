// UTF-8 checks and repair for texts that come from disk or the network.
#pragma once

#include <string>
#include <string_view>

namespace daredove {

bool is_valid_utf8(std::string_view bytes);

// The bytes with every maximal invalid sequence replaced by one U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// The largest length up to `bound` that does not end inside a character (stepping back over at
// most three continuation bytes): where a text is cut to keep its first `bound` bytes.
std::size_t utf8_cut_length(std::string_view text, std::size_t bound);

}  // namespace daredove
