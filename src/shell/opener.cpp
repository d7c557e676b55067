#include "shell/opener.hpp"

#include <array>

namespace daredove {

bool opener_url_allowed(std::string_view url) {
    static constexpr std::array<std::string_view, 4> prefixes = {"mailto:", "tel:", "http://",
                                                                 "https://"};
    // Control characters never belong in an address handed to another program.
    for (unsigned char c : url) {
        if (c < 0x20 || c == 0x7f) return false;
    }
    for (std::string_view prefix : prefixes) {
        if (url.starts_with(prefix)) return true;
    }
    return false;
}

}  // namespace daredove
