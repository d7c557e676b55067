// The one rule of every walk, write and deletion under the launcher's folders: below the folder
// an operation starts from, no link is followed. A folder is opened step by step with
// O_DIRECTORY | O_NOFOLLOW, listed through its descriptor, and its entries are looked at and
// removed relative to that descriptor, so a link put in place of a folder (a mods folder shared
// with another game folder, say) never leads the launcher to delete, write or count anything
// outside its own folders, even one swapped in while it works.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "lib/error.hpp"
#include "lib/unique_fd.hpp"

namespace daredove {

enum class MissingFolders { Fail, Create };

// The folder at `relative` below `root` (an empty `relative`: the root itself). The root may be
// reached through a link; every step below it is opened without following one: ELOOP when a
// step is a symbolic link, ENOTDIR when it is not a folder, ENOENT when it is missing, unless
// `missing` is Create: missing steps are then made (0755).
std::expected<UniqueFd, std::error_code> open_folder_below(
    const std::filesystem::path& root, const std::filesystem::path& relative,
    MissingFolders missing = MissingFolders::Fail);

// The folder `name` of the open folder `parent`, never through a link (errors as above).
std::expected<UniqueFd, std::error_code> open_folder_at(int parent, const std::string& name,
                                                        MissingFolders missing = MissingFolders::Fail);

// What stands at `name` in the open folder, the link itself for a link; none when nothing does.
std::optional<struct stat> entry_status(int folder, const std::string& name);

// Removes the name `name` from the open folder: a file, or a link itself (never what it leads
// to); never a folder (EISDIR). Nothing there is no error.
std::error_code remove_entry_at(int folder, const std::string& name);

// The player's sentence for a folder of ours (`folder`, as "game/mods") found to be a link:
// what the launcher will not do through it, and what to do. An Io error, so it is said after
// "Erreur disque : ".
DaredoveError linked_folder_error(std::string_view folder);

// The error of a folder of ours that could not be opened by the rule: the sentence above for a
// link, the system's error (as an Io error) for anything else.
DaredoveError own_folder_error(const std::error_code& error, std::string_view folder);

// The bytes of the regular files in the open folder and every folder below it; links are
// neither counted nor followed, and what cannot be read counts 0.
std::uint64_t folder_tree_size(int folder);

// The same for the folder at `relative` below `root`: 0 when it cannot be opened by the rule.
std::uint64_t folder_tree_size(const std::filesystem::path& root,
                               const std::filesystem::path& relative);

}  // namespace daredove
