/*
 * Replaces one jar by the newer build Modrinth gives for its digest, and keeps the list of
 * disabled mods in step when the file name changes. The order is what makes a stop harmless to the
 * player's switch: the new name joins the list before the download, the old file goes only after
 * it, and the old name leaves the list last. Whichever of the two files is present in between, a
 * disabled mod is still listed under its name.
 */
#include "game/personal/personal_update.hpp"

#include <algorithm>

#include "game/modrinth/versions.hpp"
#include "game/mods/mod_file_name.hpp"
#include "game/personal/modrinth_install.hpp"
#include "game/personal/personal_mods.hpp"
#include "lib/propagate.hpp"

namespace daredove {

namespace {

// The flag is false for every failure except one from saving the disabled list, which `save`
// reports with true.
std::unexpected<UpdateFailure> failed(DaredoveError error) {
    return std::unexpected(UpdateFailure{std::move(error), false});
}

// Another jar already bears the new name: it may stay only when it is the new file itself.
Result<void> check_name_is_free(const std::filesystem::path& old_file,
                                const std::filesystem::path& new_file,
                                const std::string& expected_sha512) {
    std::error_code error;
    // The link itself is looked at, not its target, so a dangling link also counts as a name in
    // use.
    if (!std::filesystem::exists(std::filesystem::symlink_status(new_file, error))) return {};
    // Where letter case does not tell names apart, both names are the old file.
    if (std::filesystem::equivalent(old_file, new_file, error)) return {};
    // Equal content is what a call stopped between the download and the removal leaves behind, so
    // a rerun gets past this check. A file whose digest cannot be read is refused like a different
    // one.
    auto digest = file_sha512_hex(new_file);
    if (digest && *digest == expected_sha512) return {};
    return fail(DaredoveError::io(
        IoFailure::custom("un autre mod s'appelle déjà « " + new_file.filename().string() + " »")));
}

}  // namespace

std::expected<std::string, UpdateFailure> update_personal_mod(
    const modrinth::Client& client, const std::filesystem::path& personal_mods, std::string_view id,
    std::string_view game_version, const DisabledListEdit& edit, const UpdateSeam& seam) {
    if (!is_mod_file_name(id)) return failed(DaredoveError::not_a_mod(std::string(id)));
    const std::filesystem::path old_file = personal_mods / std::string(id);
    auto digest = file_sha512_hex(old_file);
    if (!digest) return failed(std::move(digest.error()));
    auto updates = modrinth::lookup_updates_by_hash(client, {*digest}, game_version);
    if (!updates) return failed(std::move(updates.error()));
    const auto update = updates->find(*digest);
    if (update == updates->end()) return failed(DaredoveError::no_update());
    auto file = version_file(update->second);
    if (!file) return failed(std::move(file.error()));
    // `*file` points into the version held by `updates`, which must therefore outlive its last use
    // below; the name is copied.
    const std::string new_name = (*file)->filename;
    const bool renamed = new_name != id;
    // Without a seam nothing stops; with one, an answer of false ends the update after that step.
    auto stop_at = [&](UpdateStep step) { return seam && !seam(step); };
    auto save = [&](const std::function<void(std::vector<std::string>&)>& change)
        -> std::expected<void, UpdateFailure> {
        // Without an `edit` there is no list to keep, and the step counts as done.
        if (!edit) return {};
        if (auto saved = edit(change); !saved) {
            return std::unexpected(UpdateFailure{std::move(saved.error()), true});
        }
        return {};
    };
    const auto interrupted = [] {
        return failed(DaredoveError::io(IoFailure::custom("mise à jour interrompue")));
    };

    // Under an unchanged name the download itself replaces the old file, so there is no name to
    // check or carry.
    if (renamed) {
        if (auto free = check_name_is_free(old_file, personal_mods / new_name,
                                           (*file)->hashes.at("sha512"));
            !free) {
            return failed(std::move(free.error()));
        }
        DAREDOVE_TRY(save([&](auto& disabled) { carry_disabled_mod(disabled, id, new_name); }));
    }
    if (stop_at(UpdateStep::SwitchCarried)) return interrupted();

    auto downloaded =
        download_version_file(client.http, personal_mods, update->second, client.download_timeout);
    // The list is not rolled back: after a failed download it holds both names, and a rerun to the
    // same name finds them already side by side.
    if (!downloaded) return failed(std::move(downloaded.error()));
    if (stop_at(UpdateStep::FileDownloaded)) return interrupted();

    if (renamed) {
        // Where letter case does not tell names apart, both names are the new file: keep it.
        std::error_code error;
        const bool same_file =
            std::filesystem::equivalent(old_file, personal_mods / new_name, error);
        // `remove` gives false without an error when the file was already gone; that case is
        // turned into an error so that it is not taken for a removal.
        if (!same_file && !std::filesystem::remove(old_file, error) && !error) {
            error = std::make_error_code(std::errc::no_such_file_or_directory);
        }
        if (!same_file && error) {
            return failed(DaredoveError::io(IoFailure::from_error_code(error)));
        }
    }
    if (stop_at(UpdateStep::OldFileRemoved)) return interrupted();

    // Also runs for an unchanged name, with a change that does nothing: a completed update calls
    // `edit` once, or twice when the file was renamed.
    DAREDOVE_TRY(save([&](auto& disabled) {
        if (renamed) rename_disabled_mod(disabled, id, new_name);
    }));
    return new_name;
}

Result<std::string> replace_personal_mod(const modrinth::Client& client,
                                         const std::filesystem::path& personal_mods,
                                         std::string_view id, std::string_view game_version) {
    // The empty `edit` leaves the disabled list untouched, so following a new name there is up to
    // the caller.
    auto updated = update_personal_mod(client, personal_mods, id, game_version, {});
    if (!updated) return fail(std::move(updated.error().error));
    return std::move(*updated);
}

void carry_disabled_mod(std::vector<std::string>& disabled, std::string_view old_name,
                        std::string_view new_name) {
    if (old_name == new_name) return;
    // ["a.jar", "x.jar"] carried to "b.jar" becomes ["a.jar", "b.jar", "x.jar"]. A mod that is not
    // in the list is not added, so an enabled one stays enabled.
    for (std::size_t i = 0; i < disabled.size(); ++i) {
        if (disabled[i] != old_name) continue;
        // Makes a second carry change nothing. Only the next entry is compared, so a new name
        // further down the list does not prevent the insertion.
        if (i + 1 < disabled.size() && disabled[i + 1] == new_name) continue;
        disabled.insert(disabled.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                        std::string(new_name));
    }
}

void rename_disabled_mod(std::vector<std::string>& disabled, std::string_view old_name,
                         std::string_view new_name) {
    if (old_name == new_name) return;
    // Carrying first gives the new name the old one's place: ["a.jar", "x.jar"] ends as ["b.jar",
    // "x.jar"]. After an earlier carry nothing is inserted and only the old name goes.
    carry_disabled_mod(disabled, old_name, new_name);
    std::erase(disabled, std::string(old_name));
}

}  // namespace daredove
