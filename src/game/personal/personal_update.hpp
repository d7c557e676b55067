// Replacing a personal jar by the build that Modrinth names for the network's game version.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "game/modrinth/client.hpp"

namespace daredove {

// Edits the switched-off list under the store's lock, then saves the whole store; the save's
// error when it fails.
using DisabledListEdit =
    std::function<Result<void>(const std::function<void(std::vector<std::string>&)>& change)>;

// The moments after which an update may be cut short (the launcher killed); the files and the
// store are consistent at each of them, and a rerun completes the update.
enum class UpdateStep { SwitchCarried, FileDownloaded, OldFileRemoved };
// Asked at each step; false stops the update there, as a kill would (tests only).
using UpdateSeam = std::function<bool(UpdateStep)>;

struct UpdateFailure {
    DaredoveError error;
    bool saving_store = false;  // the store could not be saved
};

// Looks the jar `id` up by its SHA-512 for Fabric and `game_version` and puts the named
// version's file in the folder. A switched-off jar stays switched off whatever moment the update
// stops at: the new name joins the switched-off list (saved through `edit`) before the new file
// is fetched, and the old name leaves it only once the old file is gone. Gives the new file
// name. NotAMod for an `id` that is not a plain jar name (nothing else is touched), Io for a jar
// that cannot be read, NoUpdate when Modrinth names no version, Io too when the new name is
// another of the player's jars with other content (that jar is left as it is).
std::expected<std::string, UpdateFailure> update_personal_mod(
    const modrinth::Client& client, const std::filesystem::path& personal_mods, std::string_view id,
    std::string_view game_version, const DisabledListEdit& edit, const UpdateSeam& seam = {});

// The update without a store: the files only.
Result<std::string> replace_personal_mod(const modrinth::Client& client,
                                         const std::filesystem::path& personal_mods,
                                         std::string_view id, std::string_view game_version);

// After every entry `old_name` of the switched-off list, `new_name`, unless it follows already.
void carry_disabled_mod(std::vector<std::string>& disabled, std::string_view old_name,
                        std::string_view new_name);
// Every entry `old_name` of the switched-off list becomes `new_name`, in its place.
void rename_disabled_mod(std::vector<std::string>& disabled, std::string_view old_name,
                         std::string_view new_name);

}  // namespace daredove
