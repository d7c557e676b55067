// A lock held on a folder itself (flock on the folder's descriptor), so that writers of the
// files in it, in this process or another, take their turns.
#pragma once

#include <filesystem>

#include "lib/unique_fd.hpp"

namespace daredove {

class FolderLock {
  public:
    // Waits for the lock: `operation` is LOCK_SH or LOCK_EX. A link at the folder's name is
    // never followed (ELOOP): its writers would write through it, outside their folder.
    FolderLock(const std::filesystem::path& folder, int operation);
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // The errno of a folder that could not be opened or locked (ENOENT when it is missing);
    // 0 while the lock is held.
    int error() const { return error_; }

  private:
    UniqueFd fd_;
    int error_ = 0;
};

}  // namespace daredove
