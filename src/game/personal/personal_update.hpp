// Replacing a personal jar by the build that Modrinth names for the network's game version.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "game/modrinth/client.hpp"

namespace daredove {

// Looks the jar `id` up by its SHA-512 for Fabric and `game_version`, downloads the named
// version's file into the folder and removes the old file when the new one has another name.
// Gives the new file name. NotAMod for an `id` that is not a plain jar name (nothing else is
// touched), Io for a jar that cannot be read, NoUpdate when Modrinth names no version.
Result<std::string> replace_personal_mod(const modrinth::Client& client,
                                         const std::filesystem::path& personal_mods,
                                         std::string_view id, std::string_view game_version);

// Every entry `old_name` of the switched-off list becomes `new_name`, in its place.
void rename_disabled_mod(std::vector<std::string>& disabled, std::string_view old_name,
                         std::string_view new_name);

}  // namespace daredove
