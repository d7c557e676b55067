/*
 * Checks the storage report and the clean-up of old logs against real folders built in temporary
 * directories. The tests write files of known sizes, give them an age where it matters, then
 * compare what storage_usage_task and clean_storage_task answer with sums known in advance. Where
 * both are called they get the same `now`, so what the first reports as reclaimable is what the
 * second must free. Links inside the data folder must not be followed, neither for counting nor
 * for deleting.
 */
#include "commands/storage.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "fakes/temp_dir.hpp"

namespace daredove {
namespace {

namespace fs = std::filesystem;
using std::chrono::days;
using std::chrono::system_clock;

void write_file(const fs::path& path, std::size_t size) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << std::string(size, 'x');
}

// The age is counted back from `now`, so a negative age puts the time in the future. Call it after
// the last write to the file, because writing renews the time.
void set_age(const fs::path& path, system_clock::time_point now, system_clock::duration age) {
    fs::last_write_time(path, std::chrono::file_clock::from_sys(now - age));
}

TEST(Storage, FreshInstallation) {
    testing::TempDir root;
    const auto now = system_clock::now();
    // The folder was not created: the parts are still listed, with zero bytes, and cleaning frees
    // nothing instead of failing.
    const StorageUsage usage = storage_usage_task(root / "absent", now);
    EXPECT_EQ(write_storage_usage(usage),
              R"({"parts":[{"id":"assets","label":"Ressources du jeu","bytes":0},)"
              R"({"id":"java","label":"Java","bytes":0},)"
              R"({"id":"minecraft","label":"Minecraft et bibliothèques","bytes":0},)"
              R"({"id":"mods","label":"Mods","bytes":0},)"
              R"({"id":"worlds","label":"Mondes solo","bytes":0},)"
              R"({"id":"screenshots","label":"Captures d'écran","bytes":0}],)"
              R"("reclaimable":0,"gameDir":")" +
                  (root / "absent/game").string() + R"("})");
    EXPECT_EQ(clean_storage_task(root / "absent", now), 0u);
}

TEST(Storage, PartsSumTheirFoldersWithoutFollowingLinks) {
    testing::TempDir root;
    testing::TempDir elsewhere;
    write_file(elsewhere / "big/world.dat", 5000);
    write_file(root / "assets/objects/ab/abcd", 10);
    write_file(root / "assets/indexes/x.json", 5);
    write_file(root / "libraries/a.jar", 1);
    write_file(root / "versions/v/v.jar", 2);
    write_file(root / "natives/v/lib.so", 4);
    write_file(root / "game/mods/m.jar", 100);
    write_file(root / "personal-mods/m.jar", 100);
    write_file(root / "game/saves/w/level.dat", 7);
    // Both links lead to 5000 bytes outside the root; following either would push the worlds part
    // past its 7 bytes.
    fs::create_directory_symlink(elsewhere / "big", root / "game/saves/linked");
    fs::create_symlink(elsewhere / "big/world.dat", root / "game/saves/file-link");
    const StorageUsage usage = storage_usage_task(root.path(), system_clock::now());
    std::vector<std::uint64_t> bytes;
    for (const StoragePart& part : usage.parts) bytes.push_back(part.bytes);
    // In report order: assets 10 + 5, java none, minecraft 1 + 2 + 4 from libraries, versions and
    // natives, mods 100 + 100 from both mod folders, worlds 7, screenshots none.
    EXPECT_EQ(bytes, (std::vector<std::uint64_t>{15, 0, 7, 200, 7, 0}));
}

TEST(Storage, OldLogsByAgeAndName) {
    testing::TempDir root;
    const auto now = system_clock::now();
    struct Case {
        const char* file;
        system_clock::duration age;
        bool old;
    };
    // A log is old only past 14 days: exactly 14 stays, a microsecond more goes. The name
    // latest.log is spared, but not Latest.log, and subfolders of the log folders are not
    // searched.
    const Case cases[] = {
        {"logs/launcher-1.log", days(15), true},
        {"logs/latest.log", days(15), false},
        {"logs/Latest.log", days(15), true},
        {"logs/recent.log", days(13), false},
        {"logs/exactly.log", days(14), false},
        {"logs/just-over.log", days(14) + std::chrono::microseconds(1), true},
        {"logs/future.log", -days(3), false},
        {"game/logs/2024-01-01-1.log.gz", days(30), true},
        {"game/logs/sub/deep.log", days(30), false},
        {"game/crash-reports/crash.txt", days(20), true},
        {"game/other/old.log", days(30), false},
    };
    std::uint64_t expected = 0;
    // Sizes grow by one per file, so one file wrongly taken or missed changes the sum. The old
    // ones give 10 + 12 + 15 + 17 + 19 = 73.
    std::size_t size = 10;
    for (const Case& c : cases) {
        write_file(root / c.file, size);
        set_age(root / c.file, now, c.age);
        if (c.old) expected += size;
        ++size;
    }
    fs::create_directory_symlink(root / "game/other", root / "logs/linked");
    // Must come after the loop, since creating deep.log renewed the folder's time. An old folder
    // is not an old log.
    set_age(root / "game/logs/sub", now, days(30));

    EXPECT_EQ(storage_usage_task(root.path(), now).reclaimable, expected);
    EXPECT_EQ(clean_storage_task(root.path(), now), expected);
    for (const Case& c : cases) EXPECT_EQ(fs::exists(root / c.file), !c.old) << c.file;
    EXPECT_EQ(clean_storage_task(root.path(), now), 0u);
}

TEST(Storage, NothingIsListedOrDeletedThroughALinkedFolder) {
    testing::TempDir documents;
    const auto now = system_clock::now();
    struct Outside {
        const char* file;  // in the player's own folders
        const char* link;  // the link in the data folder that leads there
        const char* target;
    };
    // In the last case the link is `game` itself, so game/logs looks like a plain folder: checking
    // only the log folder for being a link would miss it.
    const Outside cases[] = {
        {"reports/thesis.odt", "game/crash-reports", "reports"},
        {"notes/2019.txt", "logs", "notes"},
        {"elsewhere/logs/old.log", "game", "elsewhere"},
    };
    for (const Outside& c : cases) {
        testing::TempDir root;
        write_file(documents / c.file, 100);
        set_age(documents / c.file, now, days(400));
        fs::create_directories((root / c.link).parent_path());
        fs::create_directory_symlink(documents / c.target, root / c.link);

        EXPECT_TRUE(scan_old_logs(root.path(), now).empty()) << c.link;
        EXPECT_EQ(storage_usage_task(root.path(), now).reclaimable, 0u) << c.link;
        EXPECT_EQ(clean_storage_task(root.path(), now), 0u) << c.link;
        EXPECT_TRUE(fs::exists(documents / c.file)) << c.file;
        EXPECT_TRUE(fs::is_symlink(root / c.link)) << c.link;
    }

    // The data folder itself may be reached through a link.
    testing::TempDir root;
    write_file(root / "logs/old.log", 10);
    set_age(root / "logs/old.log", now, days(20));
    fs::create_directory_symlink(root.path(), documents / "data");
    EXPECT_EQ(clean_storage_task(documents / "data", now), 10u);
    EXPECT_FALSE(fs::exists(root / "logs/old.log"));
}

TEST(Storage, UndeletableLogIsLeftOut) {
    if (geteuid() == 0) GTEST_SKIP() << "root may delete anything";
    testing::TempDir root;
    const auto now = system_clock::now();
    write_file(root / "logs/old.log", 10);
    set_age(root / "logs/old.log", now, days(20));
    // Deleting a file needs write access to its folder, not to the file. Read and search access
    // stay, so the log can still be found and only its removal fails.
    fs::permissions(root / "logs", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(clean_storage_task(root.path(), now), 0u);
    fs::permissions(root / "logs", fs::perms::owner_all);
}

}  // namespace
}  // namespace daredove
