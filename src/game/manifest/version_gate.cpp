/*
 * Reads dotted versions into three numbers and compares them to decide whether this launcher may
 * play.
 */
#include "game/manifest/version_gate.hpp"

#include <charconv>

namespace daredove {

namespace {

std::uint64_t read_part(std::string_view part) {
    if (part.empty()) return 0;
    // Without this test from_chars would read "3rc" as 3; here the part counts as 0.
    for (char c : part) {
        if (c < '0' || c > '9') return 0;
    }
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (error != std::errc() || end != part.data() + part.size()) return 0;  // too large
    return value;
}

}  // namespace

VersionTriple parse_dotted_version(std::string_view text) {
    // Cut before splitting, so dots inside a suffix are not taken for separators.
    text = text.substr(0, text.find_first_of("-+"));
    std::uint64_t parts[3] = {0, 0, 0};
    // "1.2" stops after two parts and leaves 0; a fourth part is ignored.
    for (std::size_t index = 0; index < 3; ++index) {
        std::size_t dot = text.find('.');
        parts[index] = read_part(text.substr(0, dot));
        if (dot == std::string_view::npos) break;
        text.remove_prefix(dot + 1);
    }
    return {parts[0], parts[1], parts[2]};
}

Result<void> check_launcher_version(const Manifest& manifest) {
    // Compared as numbers, major first, so 1.9.0 is below 1.10.0.
    if (parse_dotted_version(daredove_version) <
        parse_dotted_version(manifest.min_daredove_version)) {
        return fail(DaredoveError::outdated());
    }
    return {};
}

}  // namespace daredove
