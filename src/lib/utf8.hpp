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

// The length in bytes of the control character `text` starts with, 0 when it starts with none:
// the C0 and C1 controls, DEL, and the bidirectional formatting characters (marks, embeddings,
// overrides and isolates: U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069), which
// reorder the text shown around them ("U+202E" + "raj.dom" reads "mod.jar").
std::size_t control_length(std::string_view text);

// The text with each such control character shown as U+FFFD, for a text that echoes a name
// from outside.
std::string with_controls_shown(std::string_view text);

}  // namespace daredove
