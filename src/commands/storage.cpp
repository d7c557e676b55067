#include "commands/storage.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>

#include "json/answer_writer.hpp"
#include "lib/fs.hpp"
#include "lib/unique_fd.hpp"
#include "lib/utf8.hpp"

namespace daredove {

namespace fs = std::filesystem;

std::uint64_t dir_size(const fs::path& folder) {
    std::uint64_t total = 0;
    // An explicit stack: a deep tree must not exhaust the thread's stack.
    std::vector<fs::path> pending{folder};
    while (!pending.empty()) {
        const fs::path current = std::move(pending.back());
        pending.pop_back();
        std::error_code error;
        fs::directory_iterator it(current, error);
        if (error) continue;
        for (const fs::directory_iterator end; it != end; it.increment(error)) {
            if (error) break;
            const fs::directory_entry& entry = *it;
            std::error_code type_error;
            if (entry.is_symlink(type_error) || type_error) continue;
            if (entry.is_directory(type_error)) {
                pending.push_back(entry.path());
                continue;
            }
            if (!entry.is_regular_file(type_error)) continue;
            std::error_code size_error;
            const std::uintmax_t size = entry.file_size(size_error);
            if (!size_error) total += size;
        }
    }
    return total;
}

namespace {

// A folder under the data root, opened without following a link at any step below the root
// (the root itself may be reached through one): none when a step is missing or a link.
UniqueFd open_below(const fs::path& data_root, const std::vector<const char*>& steps) {
    UniqueFd folder(::open(data_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (const char* step : steps) {
        if (!folder) break;
        folder.reset(::openat(folder.get(), step, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    return folder;
}

// Calls `found(folder, name, log)` for each old log, `folder` being the open folder that holds
// it, so that a deletion is made relative to the folder that was looked at.
template <typename Found>
void for_each_old_log(const fs::path& data_root, std::chrono::system_clock::time_point now,
                      const Found& found) {
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
    constexpr Ticks kMaxAge = std::chrono::days(14);
    const std::array<std::vector<const char*>, 3> folders{
        std::vector<const char*>{"logs"}, {"game", "logs"}, {"game", "crash-reports"}};
    for (const auto& steps : folders) {
        const UniqueFd folder = open_below(data_root, steps);
        if (!folder) continue;
        fs::path folder_path = data_root;
        for (const char* step : steps) folder_path /= step;
        for (const std::string& name : names_in_folder(folder.get())) {
            if (name == "latest.log") continue;
            struct stat info {};
            if (::fstatat(folder.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
            if (!S_ISREG(info.st_mode)) continue;  // links and folders are never old logs
            const std::chrono::system_clock::time_point written(
                std::chrono::duration_cast<std::chrono::system_clock::duration>(
                    std::chrono::seconds(info.st_mtim.tv_sec) +
                    std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
            if (std::chrono::duration_cast<Ticks>(now - written) <= kMaxAge) continue;
            found(folder.get(), name.c_str(),
                  OldLog{folder_path / name, static_cast<std::uint64_t>(info.st_size)});
        }
    }
}

}  // namespace

std::vector<OldLog> scan_old_logs(const fs::path& data_root,
                                  std::chrono::system_clock::time_point now) {
    std::vector<OldLog> logs;
    for_each_old_log(data_root, now,
                     [&](int, const char*, OldLog log) { logs.push_back(std::move(log)); });
    return logs;
}

StorageUsage storage_usage_task(const fs::path& data_root,
                                std::chrono::system_clock::time_point now) {
    const fs::path game = data_root / "game";
    StorageUsage usage;
    usage.parts = {
        {"assets", "Ressources du jeu", dir_size(data_root / "assets")},
        {"java", "Java", dir_size(data_root / "runtimes")},
        {"minecraft", "Minecraft et bibliothèques",
         dir_size(data_root / "libraries") + dir_size(data_root / "versions") +
             dir_size(data_root / "natives")},
        {"mods", "Mods", dir_size(game / "mods") + dir_size(data_root / "personal-mods")},
        {"worlds", "Mondes solo", dir_size(game / "saves")},
        {"screenshots", "Captures d'écran", dir_size(game / "screenshots")},
    };
    for (const OldLog& log : scan_old_logs(data_root, now)) usage.reclaimable += log.size;
    usage.game_dir = utf8_lossy(game.native());
    return usage;
}

std::uint64_t clean_storage_task(const fs::path& data_root,
                                 std::chrono::system_clock::time_point now) {
    std::uint64_t freed = 0;
    for_each_old_log(data_root, now, [&](int folder, const char* name, const OldLog& log) {
        if (::unlinkat(folder, name, 0) == 0) freed += log.size;
    });
    return freed;
}

std::string write_storage_usage(const StorageUsage& usage) {
    AnswerWriter out;
    out.begin_object();
    out.key("parts");
    out.begin_array();
    for (const StoragePart& part : usage.parts) {
        out.begin_object();
        out.key("id");
        out.string(part.id);
        out.key("label");
        out.string(part.label);
        out.key("bytes");
        out.number(part.bytes);
        out.end_object();
    }
    out.end_array();
    out.key("reclaimable");
    out.number(usage.reclaimable);
    out.key("gameDir");
    out.string(usage.game_dir);
    out.end_object();
    return out.take();
}

}  // namespace daredove
