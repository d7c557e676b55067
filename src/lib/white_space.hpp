// Unicode white space (the White_Space property) in UTF-8 text: trimming at the ends and
// splitting into words. Only a well-formed character is ever white space, so bytes that are not
// UTF-8 (a signature file's, say) stay as they are.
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
