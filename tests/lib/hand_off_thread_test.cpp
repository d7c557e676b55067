/*
 * Checks a worker thread that runs a callback on pieces in the order they are handed over.
 * hand_over swaps the caller's piece for a used one, so buffers go round, and it blocks while the
 * given depth of pieces is outstanding. Both wait_idle and the destructor let the remaining work
 * finish.
 */
#include "lib/hand_off_thread.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace daredove {
namespace {

TEST(HandOffThread, WorksOnEveryPieceInOrderAndHandsBuffersBack) {
    std::vector<std::string> done;
    {
        HandOffThread<std::string> thread(3, [&](std::string& piece) { done.push_back(piece); });
        std::string piece;
        for (int n = 0; n < 200; ++n) {
            piece.assign(std::to_string(n));
            thread.hand_over(piece);
            piece.clear();
        }
        thread.wait_idle();
        // The worker fills this vector without a lock, so it may be read only after wait_idle or
        // the destructor.
        EXPECT_EQ(done.size(), 200u);
        // The last pieces handed over are done by the destructor too; the piece given back is
        // one worked on before, its buffer kept.
        piece.assign("last");
        thread.hand_over(piece);
        EXPECT_FALSE(piece.empty());
    }
    ASSERT_EQ(done.size(), 201u);
    for (int n = 0; n < 200; ++n) EXPECT_EQ(done[n], std::to_string(n));
    EXPECT_EQ(done.back(), "last");
}

TEST(HandOffThread, TheCallerWaitsOnlyOnceDepthPiecesAreOutstanding) {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    std::atomic<int> worked = 0;
    // The callback blocks until the gate opens, which keeps both pieces outstanding for as long as
    // the test needs.
    HandOffThread<int> thread(2, [&](int&) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return open; });
        ++worked;
    });
    int piece = 0;
    thread.hand_over(piece);
    thread.hand_over(piece);  // two outstanding: neither call waited
    std::atomic<bool> third_taken = false;
    std::thread caller([&] {
        int another = 0;
        thread.hand_over(another);
        third_taken = true;
    });
    // A caller slow to start also leaves the flag false, so a busy machine can't fail this check.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(third_taken);
    {
        std::lock_guard lock(mutex);
        open = true;
    }
    changed.notify_all();
    caller.join();
    thread.wait_idle();
    EXPECT_TRUE(third_taken);
    EXPECT_EQ(worked, 3);
}

}  // namespace
}  // namespace daredove
