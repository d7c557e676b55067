#include "game/personal/personal_update.hpp"

#include <algorithm>

#include "game/modrinth/versions.hpp"
#include "game/mods/mod_file_name.hpp"
#include "game/personal/modrinth_install.hpp"
#include "game/personal/personal_mods.hpp"

namespace daredove {

Result<std::string> replace_personal_mod(const modrinth::Client& client,
                                         const std::filesystem::path& personal_mods,
                                         std::string_view id, std::string_view game_version) {
    if (!is_mod_file_name(id)) return fail(DaredoveError::not_a_mod(std::string(id)));
    const std::filesystem::path old_file = personal_mods / std::string(id);
    auto digest = file_sha512_hex(old_file);
    if (!digest) return fail(std::move(digest.error()));
    auto updates = modrinth::lookup_updates_by_hash(client, {*digest}, game_version);
    if (!updates) return fail(std::move(updates.error()));
    const auto update = updates->find(*digest);
    if (update == updates->end()) return fail(DaredoveError::no_update());

    auto new_name =
        download_version_file(client.http, personal_mods, update->second, client.download_timeout);
    if (!new_name) return fail(std::move(new_name.error()));
    if (*new_name != id) {
        // Where letter case does not tell names apart, both names are the new file: keep it.
        std::error_code error;
        const bool same_file =
            std::filesystem::equivalent(old_file, personal_mods / *new_name, error);
        if (!same_file && !std::filesystem::remove(old_file, error) && !error) {
            error = std::make_error_code(std::errc::no_such_file_or_directory);
        }
        if (!same_file && error) return fail(DaredoveError::io(IoFailure::from_error_code(error)));
    }
    return new_name;
}

void rename_disabled_mod(std::vector<std::string>& disabled, std::string_view old_name,
                         std::string_view new_name) {
    std::replace(disabled.begin(), disabled.end(), std::string(old_name), std::string(new_name));
}

}  // namespace daredove
