// The marks of installations under way, one file each in "installs-in-progress" beside the
// game's folders. An installation's own mark is on disk (flushed with its folder) before it
// renames its first file into place, held under a lock while it runs, and removed only once the
// flush that ends it has succeeded. A mark that no running installation holds says that one was
// cut off before its flush (killed, a power cut, a failed flush): its files may stand at their
// final names with their size and none of their data, so the next installation takes the files
// in place by their digest and flushes before it answers.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "lib/error.hpp"
#include "lib/unique_fd.hpp"

namespace daredove {

class InstallMarks {
  public:
    // The marks in `folder` as they are now; nothing is written.
    static InstallMarks look(std::filesystem::path folder);

    // A mark found that no running installation holds.
    bool earlier_cut_off() const { return !left_.empty(); }
    // A mark found that another running installation holds: its files may not be flushed yet.
    bool others_running() const { return others_running_; }
    // Any mark found, this installation's own included once it is written.
    bool any() const { return earlier_cut_off() || others_running_ || static_cast<bool>(own_); }

    // Writes this installation's own mark under a fresh name, held under a lock, and flushes it
    // and its folder (the folder is made when missing). Io on failure.
    Result<void> write_own();

    // After a successful flush of everything the installation trusted: removes its own mark,
    // and the marks of cut-off installations when `all_checked` (every file of the installation
    // was checked by its digest, so what those left is either checked or no longer used).
    void clear(bool all_checked);

  private:
    explicit InstallMarks(std::filesystem::path folder) : folder_(std::move(folder)) {}

    std::filesystem::path folder_;
    std::vector<std::string> left_;
    bool others_running_ = false;
    UniqueFd own_;  // held under the lock while the installation runs
    std::string own_name_;
};

}  // namespace daredove
