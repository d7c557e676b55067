// Text helpers of the console readers: lossy UTF-8 decoding and Unicode white space.
#pragma once

#include <string>
#include <string_view>

namespace daredove {

// The bytes as UTF-8 text, each invalid sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// The text without its leading (or trailing) Unicode white space.
std::string_view trim_start_unicode(std::string_view text);
std::string_view trim_end_unicode(std::string_view text);
inline std::string_view trim_unicode(std::string_view text) {
    return trim_end_unicode(trim_start_unicode(text));
}

}  // namespace daredove
