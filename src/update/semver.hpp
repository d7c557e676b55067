// Semantic versions (SemVer 2.0.0): parsed strictly and ordered by their precedence, the
// pre-release identifiers included. Build metadata is kept in the text but never takes part in
// the order, so 1.0.0+a and 1.0.0+b are equal.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace daredove {

struct SemVer {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> pre_release;  // dot-separated identifiers, none for a release
    std::string build;                     // after "+", empty when absent

    // The canonical text: "1.2.3-beta.1+build.5".
    std::string text() const;
};

// Precedence order; build metadata ignored.
std::strong_ordering compare_precedence(const SemVer& left, const SemVer& right);

// None unless the whole text is one semantic version.
std::optional<SemVer> parse_semver(std::string_view text);

// A published version: leading "v" characters are dropped first ("v1.2.0" is 1.2.0).
std::optional<SemVer> parse_release_version(std::string_view text);

// The text without its leading "v" characters.
std::string_view without_leading_v(std::string_view text);

}  // namespace daredove
