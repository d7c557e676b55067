// Makes the files that downloads renamed into place survive a power cut: one syncfs per file
// system they lie on flushes their data, their inodes and the folders' entries together, far
// cheaper than an fsync of each file (thousands in an installation).
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <utility>
#include <vector>

#include "lib/error.hpp"

namespace daredove {

class FileSystemSync {
  public:
    // Notes the folder a file was renamed into, on the file system `device`; a file system
    // already noted adds nothing.
    void add(dev_t device, const std::filesystem::path& folder);
    // Flushes each noted file system; Io when one cannot be flushed.
    Result<void> sync() const;
    bool empty() const { return file_systems_.empty(); }

  private:
    std::vector<std::pair<dev_t, std::filesystem::path>> file_systems_;
};

}  // namespace daredove
