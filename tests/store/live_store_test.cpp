/*
 * Drives LiveStore on real folders and checks both its memory and what lands on disk. The
 * constructor reads daredove.json, lock() gives the handle through which the store is changed and
 * saved, and stored_snapshot returns a copy. A file that could not be read leaves the defaults in
 * memory and is renamed by the first save, which says so on stderr; the tests therefore start
 * capturing just before the save.
 */
#include "store/live_store.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "fakes/returns_by_itself.hpp"
#include "fakes/temp_dir.hpp"
#include "lib/fs.hpp"

namespace daredove {
namespace {

// The stream is a temporary, closed at the end of the statement, so the bytes are in the file
// before the next line reads it.
void write_bytes(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(LiveStore, AnUnreadableStoreIsKeptAsideBeforeTheFirstSave) {
    testing::TempDir dir;
    // One bad value, 8.0 where an integer is needed, makes the whole document unreadable. Alice is
    // then absent from memory, and a save that simply replaced the file would lose her.
    const std::string original =
        R"({"accounts":[{"uuid":"u","name":"Alice"}],"settings":{"memoryGb":8.0}})";
    write_bytes(dir / "daredove.json", original);
    LiveStore state(dir.path());
    EXPECT_EQ(stored_snapshot(state), Stored{});
    // Nothing is touched until a save.
    EXPECT_EQ(read_file(dir / "daredove.json").value(), original);

    ::testing::internal::CaptureStderr();
    {
        // The block gives the handle up before state.lock() is called again below.
        auto store = state.lock();
        store->onboarded = true;
        ASSERT_TRUE(store.save());
    }
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said,
              "[store] daredove.json illisible (invalid type: floating point `8.0`, expected u32 "
              "at line 1 column 68) : conservé sous daredove.json.bad\n");
    EXPECT_EQ(read_file(dir / "daredove.json.bad").value(), original);
    EXPECT_TRUE(read_stored(read_file(dir / "daredove.json").value())->onboarded);

    // Only once: the next save just replaces the file.
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(state.lock().save());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // With daredove.json.bad already taken, a second copy would have gone to this name.
    EXPECT_FALSE(std::filesystem::exists(dir / "daredove.json.bad.1"));
}

TEST(LiveStore, ANamedPipeAtTheStoreIsSetAsideWithoutWaitingOnIt) {
    testing::TempDir dir;
    const auto pipe = dir / "daredove.json";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::unique_ptr<LiveStore> state;
    // Opening a pipe for reading waits for a writer. Should the constructor do that, the second
    // function can release it: O_RDWR opens the pipe on Linux without waiting and counts as a
    // writer.
    EXPECT_TRUE(testing::returns_by_itself([&] { state = std::make_unique<LiveStore>(dir.path()); },
                                           [&] { ::close(::open(pipe.c_str(), O_RDWR)); }));
    ASSERT_TRUE(state);
    EXPECT_EQ(stored_snapshot(*state), Stored{});

    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(state->lock().save());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[store] daredove.json illisible (ce n'est pas un fichier ordinaire) : conservé "
              "sous daredove.json.bad\n");
    struct stat aside {};
    // lstat examines the entry without opening it. Finding a pipe there shows that it was renamed,
    // not read and copied.
    ASSERT_EQ(::lstat((dir / "daredove.json.bad").c_str(), &aside), 0);
    EXPECT_TRUE(S_ISFIFO(aside.st_mode));
    EXPECT_EQ(read_stored(read_file(dir / "daredove.json").value()), Stored{});
}

TEST(LiveStore, AnEarlierKeptFileIsNeverReplaced) {
    testing::TempDir dir;
    write_bytes(dir / "daredove.json.bad", "first");
    // Not JSON, so the save has to set it aside while the name daredove.json.bad is taken.
    write_bytes(dir / "daredove.json", "second");
    LiveStore state(dir.path());
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(state.lock().save());
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(read_file(dir / "daredove.json.bad").value(), "first");
    EXPECT_EQ(read_file(dir / "daredove.json.bad.1").value(), "second");
}

TEST(LiveStore, AMissingStoreSavesWithoutKeepingAnything) {
    testing::TempDir dir;
    LiveStore state(dir / ".brisellauncher");
    EXPECT_EQ(state.store_file(), dir / ".brisellauncher" / "daredove.json");
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(state.lock().save());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // The save created the folder, and the single entry is the store: no kept copy, no temporary
    // file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / ".brisellauncher"),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(LiveStore, SnapshotsShareNothingWithTheLiveStore) {
    testing::TempDir dir;
    LiveStore state(dir.path());
    Stored copy = stored_snapshot(state);
    copy.recent_servers.push_back({"a", "A"});
    EXPECT_TRUE(stored_snapshot(state).recent_servers.empty());
}

TEST(LiveStore, RememberSavesOnlyAChange) {
    testing::TempDir dir;
    LiveStore state(dir.path());
    remember_recent_server(state, {"play.example", "Brisel"});
    const auto file = dir / "daredove.json";
    ASSERT_EQ(read_stored(read_file(file).value())->recent_servers,
              (std::vector<RecentServer>{{"play.example", "Brisel"}}));
    // With the file gone, a second save would show by bringing it back.
    std::filesystem::remove(file);
    remember_recent_server(state, {"play.example", "Brisel"});
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(LiveStore, AFailedRememberIsReportedAndKeptInMemory) {
    testing::TempDir dir;
    // A regular file where a parent folder is needed makes the save fail with ENOTDIR, whatever
    // rights the test runs with.
    write_bytes(dir / "file", "x");
    LiveStore state(dir / "file" / "root");
    ::testing::internal::CaptureStderr();
    remember_recent_server(state, {"play.example", "Brisel"});
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[store] serveur récent non enregistré : Not a directory (os error 20)\n");
    // The change is made in memory before the save and is not undone when the save fails.
    EXPECT_EQ(stored_snapshot(state).recent_servers.size(), 1u);
}

}  // namespace
}  // namespace daredove
