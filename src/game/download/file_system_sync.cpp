/*
 * Keeps one folder per device, enough for syncfs to reach that whole file system, and runs the
 * pre-rename step under a mutex.
 */
#include "game/download/file_system_sync.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace daredove {

void FileSystemSync::add(dev_t device, const std::filesystem::path& folder) {
    const bool known = std::ranges::any_of(
        file_systems_, [device](const auto& noted) { return noted.first == device; });
    // A bare "a.jar" has an empty parent path, which open would refuse; "." names the same folder.
    if (!known) file_systems_.emplace_back(device, folder.empty() ? "." : folder);
}

Result<void> FileSystemSync::sync() const {
    for (const auto& [device, folder] : file_systems_) {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return fail(DaredoveError::io(IoFailure::from_errno(errno)));
        const bool flushed = ::syncfs(fd) == 0;
        // Saved first, since close may overwrite errno.
        const int error = errno;
        ::close(fd);
        if (!flushed) return fail(DaredoveError::io(IoFailure::from_errno(error)));
    }
    return {};
}

Result<void> FileSystemSync::renaming() {
    if (!first_rename_) return {};
    const std::lock_guard lock(rename_mutex_);
    // A failure is kept too: later calls return it without running the step again.
    if (!first_rename_outcome_) first_rename_outcome_ = first_rename_();
    return *first_rename_outcome_;
}

}  // namespace daredove
