// Makes the files that downloads renamed into place survive a power cut: one syncfs per file
// system they lie on flushes their data, their inodes and the folders' entries together, far
// cheaper than an fsync of each file (thousands in an installation).
//
// For an installation it also holds what its downloads share about trust: whether a file
// already in place is taken by its digest rather than its size (after an installation that was
// cut off before its flush, whose files may have their size but not their data), and the step
// that must be on disk before the first file is renamed into place (the installation's mark).
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "lib/error.hpp"

namespace daredove {

class FileSystemSync {
  public:
    FileSystemSync() = default;
    FileSystemSync(const FileSystemSync&) = delete;
    FileSystemSync& operator=(const FileSystemSync&) = delete;

    // Notes the folder a file was renamed into, on the file system `device`; a file system
    // already noted adds nothing.
    void add(dev_t device, const std::filesystem::path& folder);
    // Flushes each noted file system; Io when one cannot be flushed.
    Result<void> sync() const;
    bool empty() const { return file_systems_.empty(); }

    // From now on the downloads noted here keep a file in place only when its digest matches,
    // whatever its size (the file's size is still trusted when no digest is published).
    void check_digests_in_place() { digests_in_place_ = true; }
    bool checks_digests_in_place() const { return digests_in_place_; }

    // `step` runs once, before the first rename of a download noted here; set before the
    // downloads start.
    void before_first_rename(std::function<Result<void>()> step) { first_rename_ = std::move(step); }
    // Called by a download before it renames its file into place, from any thread: the step's
    // outcome (the first call runs it, the others wait for it and share it).
    Result<void> renaming();

  private:
    std::vector<std::pair<dev_t, std::filesystem::path>> file_systems_;
    bool digests_in_place_ = false;
    std::function<Result<void>()> first_rename_;
    std::mutex rename_mutex_;
    std::optional<Result<void>> first_rename_outcome_;  // under rename_mutex_
};

}  // namespace daredove
