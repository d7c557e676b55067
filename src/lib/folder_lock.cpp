/*
 * Opens the folder and waits in flock, retrying after a signal; the lock lasts while fd_ stays
 * open.
 */
#include "lib/folder_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

namespace daredove {

FolderLock::FolderLock(const std::filesystem::path& folder, int operation)
    : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)) {
    if (!fd_) {
        error_ = errno;
        return;
    }
    while (::flock(fd_.get(), operation) != 0) {
        if (errno != EINTR) {
            // Saved before reset, since closing may change errno.
            error_ = errno;
            fd_.reset();
            return;
        }
    }
}

}  // namespace daredove
