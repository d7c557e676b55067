// Nothing outside the data folder is deleted or written: a link at one of the launcher's folders
// leads to the player's own files (a mods folder shared with another game folder, documents),
// and every operation that walks that folder leaves them exactly as they were.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>

#include "game/personal/personal_mod_files.hpp"
#include "commands/storage.hpp"
#include "fakes/temp_dir.hpp"
#include "game/mods/mod_sync.hpp"
#include "skins/skin_library.hpp"
#include "update/installer.hpp"

namespace daredove {
namespace {

namespace fs = std::filesystem;
using std::chrono::system_clock;

// Every file below a folder with its bytes, and every folder.
std::map<fs::path, std::string> files_and_bytes(const fs::path& folder) {
    std::map<fs::path, std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        std::string bytes = "<folder>";
        if (!entry.is_directory()) {
            std::ifstream in(entry.path(), std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        found.emplace(fs::relative(entry.path(), folder), std::move(bytes));
    }
    return found;
}

// A file last written long ago: an old log to the cleanup, a stray jar to the mod sync.
void write_long_ago(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    fs::last_write_time(path, std::chrono::file_clock::from_sys(system_clock::now() -
                                                                  std::chrono::days(400)));
}

struct LinkedFolderRow {
    const char* operation;
    const char* link;  // below the data root (or below the installer cache, for "update-")
    std::function<void(const fs::path& data_root, const fs::path& cache_root)> run;
};

const Manifest no_catalogue_mods;
const std::set<std::string> no_mod_enabled;

void sync_no_mods(const fs::path& root, const fs::path&) {
    const BodyFetch no_downloads = [](const std::string&, const PieceSink&) -> Result<void> {
        return fail(DaredoveError::network({"no download expected"}));
    };
    const Result<void> synced = sync_mods(no_downloads, ModSyncInputs{root, no_catalogue_mods, no_mod_enabled, {}},
                                          [](std::uint64_t, std::uint64_t) {});
    // The launch stops with the player's sentence, which names the linked folder.
    ASSERT_FALSE(synced);
    EXPECT_NE(synced.error().message().find("est un lien vers un autre dossier"),
              std::string::npos)
        << synced.error().message();
}

void clean_logs(const fs::path& root, const fs::path&) {
    EXPECT_EQ(clean_storage_task(root, system_clock::now()), 0u);
}

void count_storage(const fs::path& root, const fs::path&) {
    const StorageUsage usage = storage_usage_task(root, system_clock::now());
    for (const StoragePart& part : usage.parts) EXPECT_EQ(part.bytes, 0u) << part.id;
    EXPECT_EQ(usage.reclaimable, 0u);
}

const LinkedFolderRow linked_folder_rows[] = {
    {"sync_mods", "game", sync_no_mods},
    {"sync_mods", "game/mods", sync_no_mods},
    {"clean_storage", "logs", clean_logs},
    {"clean_storage", "game/logs", clean_logs},
    {"clean_storage", "game/crash-reports", clean_logs},
    {"storage_usage", "assets", count_storage},
    {"storage_usage", "game/mods", count_storage},
    {"storage_usage", "personal-mods", count_storage},
    {"installer sweep", "update-abc123",
     [](const fs::path&, const fs::path& cache) { sweep_installer_folders(cache); }},
    {"remove_personal_mod", "personal-mods",
     [](const fs::path& root, const fs::path&) {
         EXPECT_FALSE(delete_personal_mod_file(root / "personal-mods", "keep.jar"));
     }},
    {"remove_skin", "skins",
     [](const fs::path& root, const fs::path&) {
         (void)remove_skin(root, "0123456789abcdef0123456789abcdef01234567");
     }},
};

TEST(OutsideTheDataFolder, NothingIsDeletedOrWrittenThroughALink) {
    for (const LinkedFolderRow& row : linked_folder_rows) {
        SCOPED_TRACE(std::string(row.operation) + " through a link at " + row.link);
        testing::TempDir root;
        testing::TempDir cache;
        testing::TempDir players_own;
        // What a link might lead to: files each operation would take for its own.
        write_long_ago(players_own / "keep.jar", "another game's mod");
        write_long_ago(players_own / "keep.log", "a log of another program");
        write_long_ago(players_own / "brisel-daredove-installer", "a program of the player's");
        write_long_ago(players_own / "index.json",
                  R"([{"id":"0123456789abcdef0123456789abcdef01234567","name":"x"}])");
        write_long_ago(players_own / "0123456789abcdef0123456789abcdef01234567.png", "an image");
        write_long_ago(players_own / "mods/keep.jar", "a mod of the shared game folder");
        const auto before = files_and_bytes(players_own.path());

        const bool in_cache = std::string_view(row.link).starts_with("update-");
        const fs::path link = (in_cache ? cache.path() : root.path()) / row.link;
        fs::create_directories(link.parent_path());
        fs::create_directory_symlink(players_own.path(), link);
        row.run(root.path(), cache.path());

        EXPECT_EQ(files_and_bytes(players_own.path()), before);
        EXPECT_TRUE(fs::is_symlink(link));
    }
}

}  // namespace
}  // namespace daredove
