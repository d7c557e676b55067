#include "game/download/file_system_sync.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace daredove {

void FileSystemSync::add(const std::filesystem::path& folder) {
    // Most files of a batch land in a folder that the one before it landed in.
    if (!file_systems_.empty() && folder == last_folder_) return;
    last_folder_ = folder;
    struct stat info {};
    const std::filesystem::path named = folder.empty() ? std::filesystem::path(".") : folder;
    // A folder that cannot be read is flushed by its path, which then reports the failure.
    const dev_t device = ::stat(named.c_str(), &info) == 0 ? info.st_dev : 0;
    const bool known = std::ranges::any_of(
        file_systems_, [device](const auto& noted) { return noted.first == device; });
    if (!known || device == 0) file_systems_.emplace_back(device, named);
}

Result<void> FileSystemSync::sync() const {
    for (const auto& [device, folder] : file_systems_) {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return fail(DaredoveError::io(IoFailure::from_errno(errno)));
        const bool flushed = ::syncfs(fd) == 0;
        const int error = errno;
        ::close(fd);
        if (!flushed) return fail(DaredoveError::io(IoFailure::from_errno(error)));
    }
    return {};
}

}  // namespace daredove
