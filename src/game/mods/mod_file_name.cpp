/*
 * Accepts or refuses a mod file name by length, ending, first character and then every position in
 * turn, and hands back an owned copy that does not depend on the caller's buffer.
 */
#include "game/mods/mod_file_name.hpp"

#include "lib/utf8.hpp"

namespace daredove {

namespace {

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool ends_with_jar(std::string_view name) {
    constexpr std::string_view suffix = ".jar";
    if (name.size() < suffix.size()) return false;
    const std::string_view tail = name.substr(name.size() - suffix.size());
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        if (ascii_lower(tail[i]) != suffix[i]) return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> is_mod_file_name(std::string_view name) {
    if (name.size() < 5 || name.size() > 200) return std::nullopt;
    if (!ends_with_jar(name) || name.front() == '.') return std::nullopt;
    for (std::size_t at = 0; at < name.size(); ++at) {
        const char c = name[at];
        // The rest of the name is passed, not one byte, because a control character can take
        // several bytes in UTF-8.
        if (c == '/' || c == '\\' || c == ':' || control_length(name.substr(at)) > 0) {
            return std::nullopt;
        }
    }
    return std::string(name);
}

}  // namespace daredove
