// The store on a disk that is slow to flush or cannot flush its folder, through the preloaded
// stand-in for such a disk (the test's environment names it): the store's lock is never held
// while the disk is waited on, the copies reach the disk in order, and a replacement already
// in place counts as saved when only the folder's flush fails.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "fakes/scoped_env.hpp"
#include "fakes/temp_dir.hpp"
#include "lib/fs.hpp"
#include "store/live_store.hpp"

namespace daredove {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

Stored on_disk(const testing::TempDir& dir) {
    return read_stored(read_file(dir / "daredove.json").value()).value();
}

TEST(StoreOnASlowDisk, TheLockIsFreeWhileTheDiskIsWaitedOn) {
    const testing::ScopedEnv slow("DAREDOVE_TEST_FSYNC_DELAY_MS", "200");
    testing::TempDir dir;
    LiveStore state(dir.path());
    std::promise<void> started;
    std::thread saver([&] {
        auto store = state.lock();
        store->onboarded = true;
        started.set_value();
        EXPECT_TRUE(store.save());
    });
    started.get_future().wait();
    std::this_thread::sleep_for(20ms);  // the save is now on the disk
    // Each flush takes 200 ms: one that waited on the save would take as long.
    const auto before = Clock::now();
    const Stored seen = stored_snapshot(state);
    const auto waited = Clock::now() - before;
    saver.join();
    EXPECT_LT(waited, 100ms);
    EXPECT_TRUE(seen.onboarded);
    EXPECT_TRUE(on_disk(dir).onboarded);
}

TEST(StoreOnASlowDisk, SavesReachTheDiskInOrderAndLaterCopiesAreWrittenOnceForAll) {
    const testing::ScopedEnv slow("DAREDOVE_TEST_FSYNC_DELAY_MS", "100");
    testing::TempDir dir;
    std::vector<int> answered;
    std::mutex answered_lock;
    std::promise<void> last_saved;
    constexpr int kSaves = 40;
    const auto before = Clock::now();
    {
        LiveStore state(dir.path());
        for (int index = 1; index <= kSaves; ++index) {
            auto store = state.lock();
            store->settings.memory_gb = static_cast<std::uint32_t>(index);
            store.save_then([&, index](const Result<void>& saved) {
                EXPECT_TRUE(saved);
                const std::lock_guard lock(answered_lock);
                answered.push_back(index);
                if (index == kSaves) last_saved.set_value();
            });
        }
        last_saved.get_future().wait();
    }
    // A write takes two flushes (the file, its folder): 40 of them would take 8 s.
    EXPECT_LT(Clock::now() - before, 3s);
    std::vector<int> in_order(kSaves);
    for (int index = 0; index < kSaves; ++index) in_order[index] = index + 1;
    EXPECT_EQ(answered, in_order);
    EXPECT_EQ(on_disk(dir).settings.memory_gb, static_cast<std::uint32_t>(kSaves));
}

TEST(StoreOnASlowDisk, SavesFromManyThreadsAllEndWrittenWithTheLastChange) {
    const testing::ScopedEnv slow("DAREDOVE_TEST_FSYNC_DELAY_MS", "50");
    testing::TempDir dir;
    LiveStore state(dir.path());
    std::atomic<int> succeeded = 0;
    std::vector<std::thread> savers;
    for (int index = 0; index < 16; ++index) {
        savers.emplace_back([&, index] {
            auto store = state.lock();
            store->disabled_personal_mods.push_back("mod-" + std::to_string(index));
            if (store.save()) ++succeeded;
        });
    }
    for (std::thread& saver : savers) saver.join();
    EXPECT_EQ(succeeded, 16);
    EXPECT_EQ(on_disk(dir).disabled_personal_mods.size(), 16u);
}

TEST(StoreOnASlowDisk, AFailedFlushOfTheFolderAfterTheRenameStillAnswersSaved) {
    const testing::ScopedEnv failing("DAREDOVE_TEST_FOLDER_FSYNC_EIO", "1");
    testing::TempDir dir;
    ::testing::internal::CaptureStderr();
    Result<void> saved;
    {
        LiveStore state(dir.path());
        auto store = state.lock();
        store->onboarded = true;
        saved = store.save();
    }
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(saved) << saved.error().text();
    EXPECT_TRUE(on_disk(dir).onboarded);
    EXPECT_NE(said.find("[disque] dossier non vidé sur le disque après le remplacement de "),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("daredove.json : "), std::string::npos) << said;
}

}  // namespace
}  // namespace daredove
