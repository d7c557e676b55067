/*
 * Brings the game's mods folder in line with one launch. The catalogue selection gives the wanted
 * file names; other jars are deleted, stale ones removed and missing ones downloaded, and the
 * personal jars are copied last. That order matters: the ids the catalogue provides can only be
 * read once its jars are in place, and they decide which personal jars are skipped. A failing step
 * ends the work there, leaving the earlier steps done.
 */
#include "game/mods/mod_sync.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>

#include "crypto/digest.hpp"
#include "game/download/downloader.hpp"
#include "game/mods/jar_inspection.hpp"
#include "game/mods/mod_file_name.hpp"
#include "game/mods/version_constraints.hpp"
#include "lib/contained_folders.hpp"
#include "lib/fs.hpp"
#include "lib/propagate.hpp"
#include "lib/utf8.hpp"

namespace daredove {

namespace fs = std::filesystem;

namespace {

// Lossy text for comparing and logging; a name with invalid UTF-8 may differ from the one on disk,
// so file paths are built from the original.
std::string file_name_text(const fs::path& path) { return utf8_lossy(path.filename().string()); }

std::optional<std::string> fabric_id(const fs::path& jar) {
    const std::optional<ModJarInfo> info = inspect_mod_jar(jar);
    if (!info) return std::nullopt;
    if (const auto* mod = std::get_if<FabricMod>(&*info)) return mod->id;
    return std::nullopt;
}

// The pointer leads into `manifest.mods`, so it holds only while the manifest lives and its list
// is unchanged.
const Mod* find_mod(const Manifest& manifest, std::string_view id) {
    const auto found = std::find_if(manifest.mods.begin(), manifest.mods.end(),
                                    [&](const Mod& mod) { return mod.id == id; });
    return found == manifest.mods.end() ? nullptr : &*found;
}

// A jar in place whose size matches but whose content does not is removed, so that the
// downloader, which trusts a matching size, fetches it again.
Result<void> remove_if_not_verified(int mods, const fs::path& mods_folder, const ModFile& file) {
    const std::optional<struct stat> status = entry_status(mods, file.filename);
    if (!status || !S_ISREG(status->st_mode)) return {};
    // A wrong size is left in place, since the downloader notices that by itself; only a matching
    // size needs the costlier digest.
    if (static_cast<std::uint64_t>(status->st_size) != file.size) return {};
    const Result<std::string> digest =
        file_digest_hex(DigestAlgorithm::Sha512, mods_folder / file.filename);
    // A file that cannot be hashed counts as not matching and is removed too.
    if (digest && *digest == file.sha512) return {};
    if (const std::error_code error = remove_entry_at(mods, file.filename)) {
        return fail(DaredoveError::io(IoFailure::from_error_code(error)));
    }
    return {};
}

// Deletes the ".jar" files (lower-case extension) of the open mods folder that are not wanted,
// by their names as they stand on disk, relative to the folder looked at.
Result<void> remove_unwanted_jars(int mods, const std::set<std::string>& wanted) {
    for (const std::string& name : names_in_folder(mods)) {
        // Personal jars copied by an earlier launch are not in `wanted`, so they go as well and
        // are copied afresh later. This is how a jar the player has since switched off leaves the
        // game.
        if (name.size() < 4 || !name.ends_with(".jar") || wanted.contains(name)) continue;
        // Removed as a file: a folder named like a jar is an error, not emptied.
        if (const std::error_code error = remove_entry_at(mods, name)) {
            return fail(DaredoveError::io(IoFailure::from_error_code(error)));
        }
    }
    return {};
}

Result<void> copy_personal_jars(const ModSyncInputs& in, const fs::path& mods_folder,
                                const std::set<std::string>& wanted,
                                const std::set<std::string>& provided_ids) {
    for (const fs::path& jar : in.personal_jars) {
        const std::string name = file_name_text(jar);
        const std::optional<std::string> id = fabric_id(jar);
        // The name test keeps a personal jar from overwriting a verified catalogue file; the id
        // test keeps the same mod from being present twice under two file names. A jar without a
        // Fabric id is judged by name alone.
        if (wanted.contains(name) || (id && provided_ids.contains(*id))) {
            std::fprintf(stderr, "[mods] %s ignoré : déjà fourni par le catalogue Brisel\n",
                         name.c_str());
            continue;
        }
        // Through a temporary name: the game, or one started by another launcher, only ever
        // finds whole jars in the folder.
        DAREDOVE_TRY(copy_file_atomically(jar, mods_folder / jar.filename()));
    }
    return {};
}

}  // namespace

Result<UniqueFd> open_game_mods_folder(const fs::path& data_root) {
    auto game = open_folder_below(data_root, "game", MissingFolders::Create);
    if (!game) return fail(own_folder_error(game.error(), "game"));
    // Opened relative to the descriptor of "game" just checked, not by its full path again, so
    // both steps concern the same folder.
    auto mods = open_folder_at(game->get(), "mods", MissingFolders::Create);
    if (!mods) return fail(own_folder_error(mods.error(), "game/mods"));
    return std::move(*mods);
}

std::vector<fs::path> select_personal_jars(const fs::path& personal_mods,
                                           std::span<const std::string> disabled_names,
                                           std::string_view minecraft_version) {
    std::vector<fs::path> selected;
    for (const fs::path& jar : list_jar_files(personal_mods)) {
        const std::string name = file_name_text(jar);
        // Compared in lossy text form, so `disabled_names` must hold names in that form.
        if (std::find(disabled_names.begin(), disabled_names.end(), name) != disabled_names.end()) {
            continue;
        }
        const std::optional<ModJarInfo> info = inspect_mod_jar(jar);
        if (!info) continue;
        if (std::holds_alternative<mod_status::Ok>(mod_compatibility(*info, minecraft_version))) {
            selected.push_back(jar);
        }
    }
    return selected;
}

std::vector<const Mod*> select_catalogue_mods(const Manifest& manifest,
                                              const std::set<std::string>& enabled) {
    std::vector<const Mod*> selected;
    std::vector<std::string> stack;
    for (const Mod& mod : manifest.mods) {
        // The flags are checked for the roots only; a required mod that is hidden or unavailable
        // is still selected below.
        if (mod.available && !mod.hidden && enabled.contains(mod.id)) stack.push_back(mod.id);
    }
    std::set<std::string> visited;
    while (!stack.empty()) {
        // Taken off the end, so the last root comes first. With roots A then B, and A requiring C,
        // the result is B, A, C.
        const std::string id = std::move(stack.back());
        stack.pop_back();
        // Also ends the walk when mods require each other in a circle.
        if (!visited.insert(id).second) continue;
        const Mod* mod = find_mod(manifest, id);
        // A required id the manifest does not list is skipped without an error.
        if (mod == nullptr) continue;
        stack.insert(stack.end(), mod->requires_mods.begin(), mod->requires_mods.end());
        selected.push_back(mod);
    }
    return selected;
}

Result<void> sync_mods(const BodyFetch& fetch, const ModSyncInputs& in,
                       const DownloadProgress& progress) {
    auto mods = DAREDOVE_TRY(open_game_mods_folder(in.data_root));
    const fs::path mods_folder = in.data_root / "game" / "mods";

    // One file per name: the first mod that names it decides what it holds.
    std::vector<const ModFile*> files;
    std::set<std::string> wanted;
    for (const Mod* mod : select_catalogue_mods(in.manifest, in.enabled)) {
        if (!mod->file) continue;
        // Every selected name is checked in this loop before the first deletion, so a refused
        // catalogue leaves the jars in the folder as they were.
        if (!is_mod_file_name(mod->file->filename)) {
            return fail(DaredoveError::invalid_version("nom de fichier de mod invalide"));
        }
        // `files` points into the manifest, and a repeated name adds nothing, so no two downloads
        // write to the same path.
        if (wanted.insert(mod->file->filename).second) files.push_back(&*mod->file);
    }

    DAREDOVE_TRY(remove_unwanted_jars(mods.get(), wanted));

    std::vector<DownloadItem> items;
    for (const ModFile* file : files) {
        const fs::path dest = mods_folder / file->filename;
        // Must come before the download, which would otherwise keep a damaged jar of the right
        // size.
        DAREDOVE_TRY(remove_if_not_verified(mods.get(), mods_folder, *file));
        items.push_back(DownloadItem{file->size, ExpectedHash::sha512(file->sha512), file->url,
                                     dest, false});
    }
    DAREDOVE_TRY(download_all(std::move(items), fetch, progress));

    std::set<std::string> provided_ids;
    for (const std::string& name : wanted) {
        // Ids are read from the jars themselves, not from the catalogue's `id`, because personal
        // jars are compared by their Fabric id. Jars without one add nothing.
        if (std::optional<std::string> id = fabric_id(mods_folder / name)) {
            provided_ids.insert(std::move(*id));
        }
    }
    return copy_personal_jars(in, mods_folder, wanted, provided_ids);
}

}  // namespace daredove
