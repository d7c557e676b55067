// The player's own mods, the jars of the `personal-mods` folder, as the mods screen lists them:
// name and version from the jar, the player's switch, the verdict against the network's game
// version, and what Modrinth knows of each file (its project, a newer build for the version).
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "game/modrinth/client.hpp"
#include "game/mods/version_constraints.hpp"
#include "lib/error.hpp"

namespace daredove {

struct PersonalMod {
    std::string id;  // the file name; the other personal-mod commands name a mod by it
    std::string name;
    std::optional<std::string> version;
    std::string filename;
    std::optional<std::string> source;  // always none here
    std::optional<std::string> project_id;
    bool enabled = true;
    PersonalModStatus status;
};

// The file's SHA-512 digest as 128 lower-case hexadecimal characters, read piece by piece; the
// file system's error (`Io`) when it cannot be read (a missing file or a folder included).
Result<std::string> file_sha512_hex(const std::filesystem::path& path);

// One jar as a listed mod, judged against `game_version`; none when it is not a recognised mod.
std::optional<PersonalMod> scan_personal_mod(const std::filesystem::path& jar,
                                             const std::vector<std::string>& disabled,
                                             std::string_view game_version);

// Every recognised jar of the folder in path order, identified by one Modrinth request and, for
// the outdated ones, checked for updates by a second. A Modrinth failure writes its "[mods]"
// line to `diagnostics` and leaves the local information as it is.
std::vector<PersonalMod> list_personal_mods(const modrinth::Client& client,
                                            const std::filesystem::path& personal_mods,
                                            const std::vector<std::string>& disabled,
                                            std::string_view game_version,
                                            std::ostream& diagnostics);

// The page's answer: a compact JSON array of the eight-key entries.
std::string personal_mods_json(const std::vector<PersonalMod>& mods);

}  // namespace daredove
