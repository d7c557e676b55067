// How much disk space the launcher's data takes, and the cleanup of old log files.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace daredove {

struct StoragePart {
    std::string id;
    std::string label;
    std::uint64_t bytes = 0;
};

struct StorageUsage {
    std::vector<StoragePart> parts;
    std::uint64_t reclaimable = 0;
    std::string game_dir;
};

struct OldLog {
    std::filesystem::path path;
    std::uint64_t size = 0;
};

// Files (not "latest.log") directly in the launcher's logs, the game's logs and the game's
// crash reports, last written more than 14 days before `now`. No link is followed below the data
// root: a link among those folders' entries, or in place of one of the folders (or of "game"),
// is passed over, so nothing outside the data folder is ever listed or deleted.
std::vector<OldLog> scan_old_logs(const std::filesystem::path& data_root,
                                  std::chrono::system_clock::time_point now);

// The bytes of each part of the data folder, counted by the rule of lib/contained_folders.hpp:
// a part that is a link, or a link below one, counts nothing of what it leads to.
StorageUsage storage_usage_task(const std::filesystem::path& data_root,
                                std::chrono::system_clock::time_point now);

// Deletes the old logs, each relative to the folder it was found in, and gives the bytes freed;
// files that cannot be deleted are skipped.
std::uint64_t clean_storage_task(const std::filesystem::path& data_root,
                                 std::chrono::system_clock::time_point now);

std::string write_storage_usage(const StorageUsage& usage);

}  // namespace daredove
