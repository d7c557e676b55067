// Whether a personal mod fits the network's Minecraft version. A jar of another loader is set
// aside; a Fabric mod is judged by its `depends` → `minecraft` constraint, read by our own small
// evaluator:
//
//   "1.21.x" or ["1.20.1", "1.21.4"]    alternatives: the first entry that holds decides
//   ">=1.20 <1.22"                      every space-separated term of an entry must hold
//   "^1.20" / "~1.21.2"                 below the next major / the next minor
//   "1.21.4-rc.1"                       a pre-release comes before its release
//
//   mod_compatibility(info, "1.21.4")   // ok, or outdated with the version it was built for,
//                                       // or the other loader's name
//
// Versions compare number by number, a missing position counting as 0 ("1.20" is "1.20.0"); a
// version without pre-release is above the same numbers with one; pre-release texts compare as
// bytes. Nothing here fails: what cannot be read simply does not match.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "game/mods/jar_inspection.hpp"
#include "json/writer.hpp"

namespace daredove {

// The verdict on one personal mod, in the order of its JSON kinds.
namespace mod_status {
struct Ok {
    friend bool operator==(const Ok&, const Ok&) = default;
};
// Not usable, and Modrinth has a newer build (set only by the personal-mod listing).
struct Update {
    std::string built_for;
    std::string version;
    friend bool operator==(const Update&, const Update&) = default;
};
// Not usable with the game version; `built_for` names the version it was made for.
struct Outdated {
    std::string built_for;
    friend bool operator==(const Outdated&, const Outdated&) = default;
};
// A mod of another loader: "Quilt", "NeoForge" or "Forge".
struct Loader {
    std::string loader;
    friend bool operator==(const Loader&, const Loader&) = default;
};
}  // namespace mod_status

using PersonalModStatus =
    std::variant<mod_status::Ok, mod_status::Update, mod_status::Outdated, mod_status::Loader>;

// {"kind":"ok"}, {"kind":"update","builtFor":…,"version":…}, {"kind":"outdated","builtFor":…}
// or {"kind":"loader","loader":…}.
void write_personal_mod_status(json::Writer& writer, const PersonalModStatus& status);

struct ModVersion {
    std::vector<std::uint64_t> numbers;      // at least one
    std::optional<std::string> pre_release;  // the text after the first "-", maybe empty

    friend bool operator==(const ModVersion&, const ModVersion&) = default;
};

// Build metadata after "+" is ignored; none when a dot-separated number does not read.
std::optional<ModVersion> parse_mod_version(std::string_view text);

// Negative, zero or positive as `a` is below, equal to or above `b`.
int compare_mod_versions(const ModVersion& a, const ModVersion& b);

// Every piece between separators, empty pieces included ("a..b" gives "a", "", "b").
std::vector<std::string_view> split_collect(std::string_view text, char separator);

PersonalModStatus mod_compatibility(const ModJarInfo& info, std::string_view game_version);

}  // namespace daredove
