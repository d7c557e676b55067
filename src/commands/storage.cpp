#include "commands/storage.hpp"

#include <array>

#include "json/answer_writer.hpp"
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

std::vector<OldLog> scan_old_logs(const fs::path& data_root,
                                  std::chrono::system_clock::time_point now) {
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
    constexpr Ticks kMaxAge = std::chrono::days(14);
    const auto now_file = std::chrono::file_clock::from_sys(now);
    const std::array<fs::path, 3> folders{data_root / "logs", data_root / "game" / "logs",
                                          data_root / "game" / "crash-reports"};
    std::vector<OldLog> logs;
    for (const fs::path& folder : folders) {
        std::error_code error;
        fs::directory_iterator it(folder, error);
        if (error) continue;
        for (const fs::directory_iterator end; it != end; it.increment(error)) {
            if (error) break;
            const fs::directory_entry& entry = *it;
            std::error_code entry_error;
            if (entry.is_symlink(entry_error) || entry_error) continue;
            if (!entry.is_regular_file(entry_error) || entry_error) continue;
            if (entry.path().filename() == "latest.log") continue;
            const auto written = entry.last_write_time(entry_error);
            if (entry_error) continue;
            if (std::chrono::duration_cast<Ticks>(now_file - written) <= kMaxAge) continue;
            const std::uintmax_t size = entry.file_size(entry_error);
            if (entry_error) continue;
            logs.push_back(OldLog{entry.path(), size});
        }
    }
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
    for (const OldLog& log : scan_old_logs(data_root, now)) {
        std::error_code error;
        if (fs::remove(log.path, error) && !error) freed += log.size;
    }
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
