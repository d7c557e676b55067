#include "game/personal/personal_mod_files.hpp"

#include <unistd.h>

#include <cerrno>

#include "game/mods/jar_inspection.hpp"
#include "game/mods/mod_file_name.hpp"
#include "lib/fs.hpp"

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

Result<void> delete_personal_mod_file(const Result<fs::path>& personal_mods, std::string_view id) {
    if (!personal_mods) return fail(personal_mods.error());
    const std::optional<std::string> file_name = is_mod_file_name(id);
    if (!file_name) return fail(DaredoveError::not_a_mod(std::string(id)));
    // Only a regular file is removed: a folder or a link that bears a jar's name is left alone.
    const fs::path file = *personal_mods / *file_name;
    std::error_code error;
    if (!fs::is_regular_file(fs::symlink_status(file, error))) return {};
    // unlink never removes a folder, even one put there since the check.
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
        return fail(DaredoveError::io(IoFailure::from_errno(errno)));
    }
    return {};
}

}  // namespace daredove
