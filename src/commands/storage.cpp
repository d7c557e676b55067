/*
 * Measures the launcher's data folders and finds or deletes old logs. One walk decides which logs
 * are old, and both the usage report and the cleanup go through it, so the reclaimable figure and
 * the deletions follow the same rule. The scan keeps paths and sizes for the report, while the
 * cleanup deletes through the open folder during the walk.
 */
#include "commands/storage.hpp"

#include <sys/stat.h>

#include <optional>

#include "json/record.hpp"
#include "lib/contained_folders.hpp"
#include "lib/fs.hpp"
#include "lib/utf8.hpp"

namespace daredove {

namespace fs = std::filesystem;

namespace {

// Calls `found(folder, name, log)` for each old log, `folder` being the open folder that holds
// it, so that a deletion is made relative to the folder that was looked at.
template <typename Found>
void for_each_old_log(const fs::path& data_root, std::chrono::system_clock::time_point now,
                      const Found& found) {
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
    constexpr Ticks kMaxAge = std::chrono::days(14);
    for (const char* relative : {"logs", "game/logs", "game/crash-reports"}) {
        // The open folder lives for one pass of this loop, so `found` must use the descriptor
        // during the call and not keep it.
        const auto folder = open_folder_below(data_root, relative);
        // A folder that cannot be opened is skipped, and the other ones are still walked.
        if (!folder) continue;
        const fs::path folder_path = data_root / relative;
        for (const std::string& name : names_in_folder(folder->get())) {
            // Kept whatever its age.
            if (name == "latest.log") continue;
            const std::optional<struct stat> status = entry_status(folder->get(), name);
            // Links and folders are never old logs.
            if (!status || !S_ISREG(status->st_mode)) continue;
            const struct stat& info = *status;
            const std::chrono::system_clock::time_point written(
                std::chrono::duration_cast<std::chrono::system_clock::duration>(
                    std::chrono::seconds(info.st_mtim.tv_sec) +
                    std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
            // The age is cut to whole 100 ns ticks before the comparison: 14 days and 50 ns counts
            // as exactly 14 days and is kept. A file dated after `now` has a negative age and is
            // kept too.
            if (std::chrono::duration_cast<Ticks>(now - written) <= kMaxAge) continue;
            found(folder->get(), name,
                  OldLog{folder_path / name, static_cast<std::uint64_t>(info.st_size)});
        }
    }
}

}  // namespace

std::vector<OldLog> scan_old_logs(const fs::path& data_root,
                                  std::chrono::system_clock::time_point now) {
    std::vector<OldLog> logs;
    // Ignores the descriptor, which is no longer open once the walk has returned.
    for_each_old_log(data_root, now,
                     [&](int, const std::string&, OldLog log) { logs.push_back(std::move(log)); });
    return logs;
}

StorageUsage storage_usage_task(const fs::path& data_root,
                                std::chrono::system_clock::time_point now) {
    const fs::path game = data_root / "game";
    const auto size = [&](const char* relative) { return folder_tree_size(data_root, relative); };
    StorageUsage usage;
    // The ids are what the page receives as keys, and the labels are display text in French.
    // Several folders may add up to one part: "minecraft" is the sum of libraries, versions and
    // natives. Logs and crash reports belong to no part.
    usage.parts = {
        {"assets", "Ressources du jeu", size("assets")},
        {"java", "Java", size("runtimes")},
        {"minecraft", "Minecraft et bibliothèques",
         size("libraries") + size("versions") + size("natives")},
        {"mods", "Mods", size("game/mods") + size("personal-mods")},
        {"worlds", "Mondes solo", size("game/saves")},
        {"screenshots", "Captures d'écran", size("game/screenshots")},
    };
    // Log sizes appear only in this figure, so it overlaps none of the parts above.
    for (const OldLog& log : scan_old_logs(data_root, now)) usage.reclaimable += log.size;
    // A path on disk need not be valid UTF-8, so it is converted for the JSON text; the result is
    // for display and may differ from the real path.
    usage.game_dir = utf8_lossy(game.native());
    return usage;
}

std::uint64_t clean_storage_task(const fs::path& data_root,
                                 std::chrono::system_clock::time_point now) {
    std::uint64_t freed = 0;
    for_each_old_log(data_root, now, [&](int folder, const std::string& name, const OldLog& log) {
        // remove_entry_at gives a true value on failure, so the size is added only for a file that
        // was really removed.
        if (!remove_entry_at(folder, name)) freed += log.size;
    });
    return freed;
}

constexpr auto json_record(json::Of<StoragePart>) {
    return json::record("StoragePart", json::required("id", &StoragePart::id),
                        json::required("label", &StoragePart::label),
                        json::required("bytes", &StoragePart::bytes));
}

constexpr auto json_record(json::Of<StorageUsage>) {
    // The keys written here are the page's contract: `game_dir` goes out as "gameDir".
    return json::record("StorageUsage", json::required("parts", &StorageUsage::parts),
                        json::required("reclaimable", &StorageUsage::reclaimable),
                        json::required("gameDir", &StorageUsage::game_dir));
}

std::string write_storage_usage(const StorageUsage& usage) { return json::write_compact(usage); }

}  // namespace daredove
