// Before each game start the game's "mods" folder is made to hold exactly what this launch
// needs: the catalogue mods the player enabled with every mod they require (downloaded and
// verified against the catalogue's size and SHA-512), and the player's own jars that are
// enabled and made for the network's Minecraft version, unless the catalogue already provides
// them. Jars left from earlier launches that are no longer wanted are deleted.
#pragma once

#include <filesystem>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/download/download_item.hpp"
#include "game/manifest/manifest.hpp"
#include "lib/error.hpp"
#include "lib/unique_fd.hpp"

namespace daredove {

// The personal jars to put into the game, sorted by path: not switched off by name, recognised
// as a Fabric mod, and compatible with `minecraft_version`. Never fails; only reads.
std::vector<std::filesystem::path> select_personal_jars(const std::filesystem::path& personal_mods,
                                                        std::span<const std::string> disabled_names,
                                                        std::string_view minecraft_version);

// The catalogue mods of a launch: the enabled roots (available, not hidden) and, depth first,
// everything they require (whatever its flags), each once, in selection order.
std::vector<const Mod*> select_catalogue_mods(const Manifest& manifest,
                                              const std::set<std::string>& enabled);

// The game's mods folder, "game/mods" below the data root, made when missing and opened by the
// rule of lib/contained_folders.hpp. Io with a French sentence that names the folder when
// "game" or "game/mods" is a link: the launch then stops before anything is written or
// deleted, since a linked folder's files (another game folder's mods, say) are not ours.
Result<UniqueFd> open_game_mods_folder(const std::filesystem::path& data_root);

struct ModSyncInputs {
    // The data root: the mods folder is its "game/mods", held to open_game_mods_folder's rule.
    const std::filesystem::path& data_root;
    const Manifest& manifest;
    const std::set<std::string>& enabled;
    std::span<const std::filesystem::path> personal_jars;
};

// Makes the game's mods folder (refused as open_game_mods_folder refuses it) hold the selected catalogue jars and the personal jars. A
// catalogue file name must be a plain mod file name (InvalidVersion "nom de fichier de mod
// invalide", before anything is touched); two mods naming one file are one download; a jar
// already in place is kept only when its size and SHA-512 match the catalogue's.
Result<void> sync_mods(const BodyFetch& fetch, const ModSyncInputs& inputs,
                       const DownloadProgress& progress);

}  // namespace daredove
