#include "game/personal/personal_mod_files.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "game/mods/jar_inspection.hpp"
#include "game/mods/mod_file_name.hpp"
#include "lib/contained_folders.hpp"
#include "lib/fs.hpp"
#include "lib/utf8.hpp"

namespace daredove {

namespace fs = std::filesystem;

Result<void> store_uploaded_mod(const Result<fs::path>& personal_mods, std::string_view name,
                                const std::vector<std::uint8_t>* body) {
    if (body == nullptr) return fail(DaredoveError::not_a_mod(std::string(name)));
    if (!personal_mods) return fail(personal_mods.error());
    const std::optional<std::string> file_name = is_mod_file_name(name);
    if (!file_name) return fail(DaredoveError::not_a_mod(std::string(name)));
    if (!inspect_mod_bytes(*body)) return fail(DaredoveError::not_a_mod(std::string(name)));
    std::error_code error;
    fs::create_directories(*personal_mods, error);
    if (error) return fail(DaredoveError::io(IoFailure::from_error_code(error)));
    return write_file_atomically(
        *personal_mods / *file_name,
        std::string_view(reinterpret_cast<const char*>(body->data()), body->size()));
}

namespace {

// The name on disk of the jar the listing calls `id`: the name itself, or else the one name
// whose lossy text is `id` (a name that is not UTF-8 is listed under that text); none when no
// regular file, or more than one, answers to it.
std::optional<std::string> jar_named(int folder, const std::string& id) {
    const auto regular = [folder](const std::string& name) {
        const std::optional<struct stat> status = entry_status(folder, name);
        return status && S_ISREG(status->st_mode);
    };
    if (entry_status(folder, id)) {
        if (regular(id)) return id;
        return std::nullopt;
    }
    std::optional<std::string> found;
    for (const std::string& name : names_in_folder(folder)) {
        if (is_valid_utf8(name) || utf8_lossy(name) != id || !regular(name)) continue;
        if (found) return std::nullopt;
        found = name;
    }
    return found;
}

}  // namespace

Result<bool> delete_personal_mod_file(const Result<fs::path>& personal_mods, std::string_view id) {
    if (!personal_mods) return fail(personal_mods.error());
    const std::optional<std::string> file_name = is_mod_file_name(id);
    if (!file_name) return fail(DaredoveError::not_a_mod(std::string(id)));
    auto folder = open_folder_below(personal_mods->parent_path(), personal_mods->filename());
    if (!folder && folder.error().value() == ENOENT) return false;
    if (!folder) return fail(own_folder_error(folder.error(), personal_mods->filename().string()));
    // Only a regular file is removed: a folder or a link that bears a jar's name is left alone.
    const std::optional<std::string> name = jar_named(folder->get(), *file_name);
    if (!name) return false;
    // Relative to the folder looked at, and never a folder, even one put there since the look.
    if (const std::error_code error = remove_entry_at(folder->get(), *name)) {
        return fail(DaredoveError::io(IoFailure::from_error_code(error)));
    }
    return true;
}

std::string nothing_removed_text(std::string_view id) {
    return "Le mod « " + utf8_lossy(id) +
           " » n'est pas dans le dossier de tes mods : rien n'a été supprimé.";
}

}  // namespace daredove
