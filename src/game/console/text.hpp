// Unicode white space at the ends of valid UTF-8 text (the console's lines are decoded first).
#pragma once

#include <string_view>

namespace daredove {

std::string_view trim_start_unicode(std::string_view text);
std::string_view trim_end_unicode(std::string_view text);
inline std::string_view trim_unicode(std::string_view text) {
    return trim_end_unicode(trim_start_unicode(text));
}

}  // namespace daredove
