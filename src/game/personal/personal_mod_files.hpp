// The file side of the personal-mod commands: a jar uploaded by the page, and a jar removed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "lib/error.hpp"

namespace daredove {

// Stores an uploaded jar as `name` in the personal-mods folder. `body` is nullptr when the call
// carried JSON instead of bytes. Refuses with NotAMod a name that is not a plain jar file name
// and bytes that hold no mod of any loader. The jar is written through a temporary file and a
// rename: a jar of that name already there stays whole until the new one is complete.
Result<void> store_uploaded_mod(const Result<std::filesystem::path>& personal_mods,
                                std::string_view name, const std::vector<std::uint8_t>* body);

// Deletes the jar `id` (a file name, or the lossy text a name that is not UTF-8 is listed under)
// from the personal-mods folder, relative to the folder opened without following a link; whether
// a file was removed (none when no regular file answers to the id). A linked folder is the
// launcher's linked-folder sentence, and nothing is deleted through it.
Result<bool> delete_personal_mod_file(const Result<std::filesystem::path>& personal_mods,
                                      std::string_view id);

// The answer of a removal that removed nothing.
std::string nothing_removed_text(std::string_view id);

}  // namespace daredove
