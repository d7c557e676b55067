// A process killed in the middle of saving must leave a whole store behind: the one before the
// interrupted save or the one it was writing, never a mix.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <random>
#include <thread>

#include "fakes/temp_dir.hpp"
#include "lib/fs.hpp"
#include "store/store_file_io.hpp"

namespace daredove {
namespace {

// The n-th store of the sequence; sizes vary so that a torn file would show.
Stored numbered_store(int n) {
    Stored stored;
    stored.settings.memory_gb = static_cast<std::uint32_t>(n);
    for (int i = 0; i < n % 17; ++i) {
        stored.recent_servers.push_back(
            {"server" + std::to_string(i) + ".example", std::string(40 * (n % 5), 'x')});
    }
    return stored;
}

// Saves stores first, first + 1, ... until killed, writing one byte to `done` after each save.
[[noreturn]] void save_forever(const std::filesystem::path& file, int first, int done) {
    for (int n = first;; ++n) {
        if (!save_store(numbered_store(n), file)) _exit(1);
        const char byte = 1;
        if (::write(done, &byte, 1) != 1) _exit(1);
    }
}

TEST(StoreCrash, AKilledSaveLeavesTheOldOrTheNewStore) {
    testing::TempDir dir;
    const auto file = dir / "daredove.json";
    ASSERT_TRUE(save_store(numbered_store(0), file));
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);

    int last_saved = 0;
    for (int round = 0; round < 40; ++round) {
        int pipe_ends[2];
        ASSERT_EQ(::pipe(pipe_ends), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipe_ends[0]);
            save_forever(file, last_saved + 1, pipe_ends[1]);
        }
        ::close(pipe_ends[1]);

        // Let a few saves complete, then kill it at a random moment of a later one.
        int completed = 0;
        const int wait_for = static_cast<int>(random() % 4);
        char byte = 0;
        while (completed < wait_for && ::read(pipe_ends[0], &byte, 1) == 1) ++completed;
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 2000));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child failed on its own";
        while (::read(pipe_ends[0], &byte, 1) == 1) ++completed;
        ::close(pipe_ends[0]);

        // The file holds the last reported save, or the one after it whose report was cut off.
        auto stored = read_stored(read_file(file).value());
        ASSERT_TRUE(stored) << "round " << round << ": " << stored.error().text();
        const int found = static_cast<int>(stored->settings.memory_gb);
        const int reported = last_saved + completed;
        ASSERT_TRUE(found == reported || found == reported + 1)
            << "round " << round << ": found store " << found << ", reported " << reported;
        EXPECT_EQ(*stored, numbered_store(found));
        last_saved = found;
    }
}

}  // namespace
}  // namespace daredove
