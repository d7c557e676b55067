#include "game/java/runtime_links.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "game/common/safe_paths.hpp"
#include "lib/propagate.hpp"

namespace daredove {

namespace {

DaredoveError errno_error(int error_number) {
    return DaredoveError::io(IoFailure::from_errno(error_number));
}

}  // namespace

bool link_target_stays_inside(std::string_view target, std::size_t depth) {
    if (target.empty() || target.front() == '/' || target.find('\0') != std::string_view::npos ||
        target.find('\\') != std::string_view::npos) {
        return false;
    }
    std::size_t climbs = 0;
    bool descended = false;
    std::size_t start = 0;
    while (start <= target.size()) {
        const std::size_t end = std::min(target.find('/', start), target.size());
        const std::string_view level = target.substr(start, end - start);
        if (level == "..") {
            // Climbing after a descent could climb out of a linked folder.
            if (descended) return false;
            ++climbs;
        } else if (!level.empty() && level != ".") {
            descended = true;
        }
        start = end + 1;
    }
    return climbs <= depth;
}

Result<void> place_runtime_link(const std::filesystem::path& runtime_folder,
                                std::string_view relative_path, std::string_view target) {
    auto link = DAREDOVE_TRY(relative_inside(runtime_folder, relative_path));
    const std::filesystem::path parent = link.parent_path();
    std::error_code error;
    std::filesystem::create_directories(parent, error);
    if (error) return fail(DaredoveError::io(IoFailure::from_error_code(error)));

    // The link's folder must be a real folder of the runtime, reached through no link, so that
    // its depth below the runtime folder is what the path says.
    const auto real_root = std::filesystem::canonical(runtime_folder, error);
    if (error) return fail(DaredoveError::io(IoFailure::from_error_code(error)));
    const auto real_parent = std::filesystem::canonical(parent, error);
    if (error) return fail(DaredoveError::io(IoFailure::from_error_code(error)));
    const auto relative_parent = parent.lexically_relative(runtime_folder);
    std::filesystem::path expected = real_root;
    std::size_t depth = 0;
    for (const auto& level : relative_parent) {
        if (level.empty() || level == ".") continue;
        expected /= level;
        ++depth;
    }
    if (real_parent != expected) return fail(unsafe_name(relative_path));
    if (!link_target_stays_inside(target, depth)) return fail(unsafe_name(target));

    // Another install may place the same link at the same moment: a link with this target in
    // place is success, whoever made it.
    for (int attempt = 1;; ++attempt) {
        if (::symlink(std::string(target).c_str(), link.c_str()) == 0) return {};
        if (errno != EEXIST) return fail(errno_error(errno));
        struct stat info {};
        if (::lstat(link.c_str(), &info) != 0) {
            if (errno == ENOENT) continue;
            return fail(errno_error(errno));
        }
        if (S_ISLNK(info.st_mode)) {
            std::error_code read_error;
            if (std::filesystem::read_symlink(link, read_error) == std::string(target)) return {};
        } else if (S_ISDIR(info.st_mode)) {
            return fail(errno_error(EEXIST));
        }
        // An older link or a file: replaced, unless others keep putting theirs in its place.
        if (attempt == 3) return fail(errno_error(EEXIST));
        if (::unlink(link.c_str()) != 0 && errno != ENOENT) return fail(errno_error(errno));
    }
}

}  // namespace daredove
