// Unicode white space (the White_Space property) in valid UTF-8 text: trimming at the ends and
// splitting into words. The console's lines, the settings' Java options and the mods' version
// constraints are all valid UTF-8 by the time they get here.
#pragma once

#include <string_view>
#include <vector>

namespace daredove {

std::string_view trim_start_unicode(std::string_view text);
std::string_view trim_end_unicode(std::string_view text);
inline std::string_view trim_unicode(std::string_view text) {
    return trim_end_unicode(trim_start_unicode(text));
}

// The maximal runs of characters that are not white space, in order (no empty piece).
std::vector<std::string_view> split_unicode_words(std::string_view text);

}  // namespace daredove
