/*
 * Turns untrusted names into paths under a given folder, and path text into percent-encoded
 * address parts. The path checks work on the text alone, without consulting the disk, and a
 * refused name comes back as an error quoting it. Encoding cannot fail: bytes that may not stand
 * as they are get escaped.
 */
#include "game/common/safe_paths.hpp"

#include <algorithm>

#include "lib/hex.hpp"

namespace daredove {

namespace {

bool has_forbidden_byte(std::string_view text) {
    return text.find('\0') != std::string_view::npos || text.find('\\') != std::string_view::npos;
}

// Neither "/" nor "%" is in the set, so a slash inside a segment is escaped and text already
// encoded is encoded again.
bool is_pchar(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("-._~!$&'()*+,;=:@").find(static_cast<char>(c)) !=
           std::string_view::npos;
}

}  // namespace

DaredoveError unsafe_name(std::string_view name) {
    return DaredoveError::invalid_version("chemin hors de son dossier « " + std::string(name) +
                                          " »");
}

Result<std::filesystem::path> child_named(const std::filesystem::path& folder,
                                          std::string_view name) {
    // The slash test also stops absolute names: joining "/etc" to a path would replace the folder
    // instead of extending it.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
        has_forbidden_byte(name)) {
        return fail(unsafe_name(name));
    }
    return folder / std::string(name);
}

Result<std::filesystem::path> relative_inside(const std::filesystem::path& folder,
                                              std::string_view relative) {
    // Empty levels are skipped below, so without the leading-slash test "/etc" would be accepted
    // as "etc".
    if (relative.empty() || relative.front() == '/' || has_forbidden_byte(relative)) {
        return fail(unsafe_name(relative));
    }
    std::filesystem::path result = folder;
    bool any_level = false;
    std::size_t start = 0;
    // Walks the levels, dropping empty and "." ones: "a//./b/" gives folder/a/b. A start equal to
    // the size is one last empty level, after a trailing slash.
    while (start <= relative.size()) {
        const std::size_t end = std::min(relative.find('/', start), relative.size());
        const std::string_view level = relative.substr(start, end - start);
        if (level == "..") return fail(unsafe_name(relative));
        if (!level.empty() && level != ".") {
            result /= std::string(level);
            any_level = true;
        }
        start = end + 1;
    }
    // Text such as "." or "./" names no level and would otherwise return the folder itself.
    if (!any_level) return fail(unsafe_name(relative));
    return result;
}

bool is_sha1_hex(std::string_view text) {
    return text.size() == 40 && std::ranges::all_of(text, [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

DaredoveError invalid_asset_hash(std::string_view hash) {
    return DaredoveError::invalid_version("empreinte d'objet « " + std::string(hash) +
                                          " » : il faut 40 chiffres hexadécimaux en minuscules");
}

std::string percent_encode_segment(std::string_view segment) {
    std::string out;
    out.reserve(segment.size());
    for (const char ch : segment) {
        const auto c = static_cast<unsigned char>(ch);
        if (is_pchar(c)) {
            out += ch;
        } else {
            append_percent_encoded(out, c);
        }
    }
    return out;
}

std::string percent_encode_path(std::string_view path) {
    std::string out;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = path.find('/', start);
        // With no slash left, end is npos and the oversized count is clamped by substr to the
        // rest: "a b/c" gives "a%20b/c".
        out += percent_encode_segment(path.substr(start, end - start));
        if (end == std::string_view::npos) break;
        out += '/';
        start = end + 1;
    }
    return out;
}

}  // namespace daredove
