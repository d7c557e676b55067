// The launcher's own version and the gate that refuses to play when the catalogue asks for a
// newer launcher. Only the game launch applies the gate; the catalogue is shown regardless.
#pragma once

#include <cstdint>
#include <string_view>

#include "game/manifest/manifest.hpp"
#include "lib/error.hpp"

namespace daredove {

inline constexpr std::string_view daredove_version = DAREDOVE_VERSION;

struct VersionTriple {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;

    friend auto operator<=>(const VersionTriple&, const VersionTriple&) = default;
};

// "1.2.3-beta" and "1.2.3+7" read as 1.2.3; a missing or unreadable part counts as 0.
VersionTriple parse_dotted_version(std::string_view text);

// `DaredoveOutdated` when this launcher is below the catalogue's `minDaredoveVersion`.
Result<void> check_launcher_version(const Manifest& manifest);

}  // namespace daredove
