/*
 * Opens folders one path step at a time with openat, each step relative to the descriptor of the
 * one before, and inspects, removes and measures entries through such descriptors.
 * open_folder_below opens the root by its path, then hands the steps to open_folder_at, which can
 * make a missing one; folder_tree_size goes down a tree with the same call. Failures to open come
 * back as error codes, which own_folder_error turns into the error the player reads.
 */
#include "lib/contained_folders.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "lib/fs.hpp"
#include "lib/propagate.hpp"

namespace daredove {

namespace {

constexpr int folder_flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// A walk keeps one descriptor a level open: a tree deeper than this is not walked further, so a
// deep tree cannot exhaust the process's descriptors.
constexpr std::size_t deepest_walk = 128;

std::error_code current_errno_code() { return {errno, std::system_category()}; }

// ENOTDIR for a name that is neither a folder nor a link: what O_NOFOLLOW answers for a link
// (ELOOP) is kept, so that the caller can say which it was.
std::error_code refused_step(int parent, const std::string& name, int error_number) {
    // With O_DIRECTORY set beside O_NOFOLLOW, the system may answer ENOTDIR for a link too, so on
    // ENOTDIR the name itself is looked at to tell a link from a plain file.
    if (error_number != ENOTDIR) return {error_number, std::system_category()};
    struct stat info {};
    if (::fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode)) {
        return {ELOOP, std::system_category()};
    }
    return {ENOTDIR, std::system_category()};
}

}  // namespace

std::expected<UniqueFd, std::error_code> open_folder_at(int parent, const std::string& name,
                                                        MissingFolders missing) {
    // At most two passes: open, make the folder if it is missing, open again. The second open also
    // judges what another writer put there, so an EEXIST caused by a link or a file still ends in
    // an error.
    for (bool made = false;; made = true) {
        UniqueFd folder(::openat(parent, name.c_str(), folder_flags));
        if (folder) return folder;
        // Kept at once: mkdirat here and fstatat in refused_step may overwrite errno.
        const int error_number = errno;
        if (error_number == ENOENT && missing == MissingFolders::Create && !made) {
            // Another writer may make it meanwhile: that is as good.
            if (::mkdirat(parent, name.c_str(), 0755) != 0 && errno != EEXIST) {
                return std::unexpected(current_errno_code());
            }
            continue;
        }
        return std::unexpected(refused_step(parent, name, error_number));
    }
}

std::expected<UniqueFd, std::error_code> open_folder_below(const std::filesystem::path& root,
                                                           const std::filesystem::path& relative,
                                                           MissingFolders missing) {
    const std::filesystem::path start = root.empty() ? "." : root;
    // No O_NOFOLLOW here, unlike folder_flags: the root itself may be a link.
    UniqueFd folder(::open(start.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder && errno == ENOENT && missing == MissingFolders::Create) {
        std::error_code error;
        std::filesystem::create_directories(start, error);
        if (error) return std::unexpected(error);
        folder.reset(::open(start.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    if (!folder) return std::unexpected(current_errno_code());
    for (const std::filesystem::path& step : relative) {
        // A trailing slash gives an empty last step: "game/mods/" is walked as "game", "mods", "".
        if (step.empty() || step == ".") continue;
        // ".." is a real folder, not a link, so O_NOFOLLOW would let it climb above the root. With
        // Create, the steps before it have already been made: "a/../b" leaves "a" behind.
        if (step == "..") return std::unexpected(std::make_error_code(std::errc::invalid_argument));
        // The next folder is opened relative to the current descriptor before that descriptor is
        // replaced, so renaming a parent meanwhile does not divert the walk.
        folder = DAREDOVE_TRY(open_folder_at(folder.get(), step.string(), missing));
    }
    return folder;
}

std::optional<struct stat> entry_status(int folder, const std::string& name) {
    struct stat info {};
    if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    return info;
}

std::error_code remove_entry_at(int folder, const std::string& name) {
    if (::unlinkat(folder, name.c_str(), 0) == 0 || errno == ENOENT) return {};
    return current_errno_code();
}

DaredoveError linked_folder_error(std::string_view folder) {
    // The text carries no "(os error N)" ending, so disk_failure_text shows it unchanged.
    return DaredoveError::io(IoFailure::custom(
        "le dossier « " + std::string(folder) +
        " » est un lien vers un autre dossier. Le launcher n'écrit ni ne supprime rien à "
        "travers un lien, pour ne jamais toucher à des fichiers hors de son dossier : "
        "remplace ce lien par un vrai dossier (déplaces-y les fichiers que tu veux garder), "
        "puis réessaie."));
}

DaredoveError own_folder_error(const std::error_code& error, std::string_view folder) {
    if (error.value() == ELOOP) return linked_folder_error(folder);
    return DaredoveError::io(IoFailure::from_error_code(error));
}

std::uint64_t folder_tree_size(int folder) {
    struct Level {
        UniqueFd folder;
        std::vector<std::string> names;
        std::size_t next = 0;
    };
    std::uint64_t total = 0;
    // An explicit stack: a deep tree must not exhaust the thread's stack.
    std::vector<Level> levels;
    // A duplicate, so that the walk can own and close its descriptor while the caller keeps its
    // own.
    UniqueFd first(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
    if (!first) return 0;
    std::vector<std::string> names = names_in_folder(first.get());
    levels.push_back(Level{std::move(first), std::move(names), 0});
    while (!levels.empty()) {
        // This reference and `name` point into `levels`, so neither may be used after the
        // push_back below, which can move the elements.
        Level& level = levels.back();
        if (level.next == level.names.size()) {
            levels.pop_back();
            continue;
        }
        const std::string& name = level.names[level.next++];
        const std::optional<struct stat> info = entry_status(level.folder.get(), name);
        if (!info) continue;
        if (S_ISREG(info->st_mode)) total += static_cast<std::uint64_t>(info->st_size);
        // Files at the deepest level are still counted; only its subfolders are skipped.
        if (!S_ISDIR(info->st_mode) || levels.size() >= deepest_walk) continue;
        // If the folder was replaced by a link since entry_status looked at it, this open refuses
        // it and the entry counts 0.
        auto below = open_folder_at(level.folder.get(), name);
        if (!below) continue;
        std::vector<std::string> below_names = names_in_folder(below->get());
        levels.push_back(Level{std::move(*below), std::move(below_names), 0});
    }
    return total;
}

std::uint64_t folder_tree_size(const std::filesystem::path& root,
                               const std::filesystem::path& relative) {
    auto folder = open_folder_below(root, relative);
    return folder ? folder_tree_size(folder->get()) : 0;
}

}  // namespace daredove
