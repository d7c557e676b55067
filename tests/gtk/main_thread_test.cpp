// Work handed to the main thread runs there, whether or not its loop is running yet.
#include <gtest/gtest.h>
#include <glib.h>

#include <atomic>
#include <thread>

#include "gtk/main_thread.hpp"

namespace daredove {
namespace {

TEST(MainThread, ATaskPostedFromAnotherThreadRunsOnTheMainThreadEvenBeforeTheLoopRuns) {
    // No loop holds the main context here, as during start-up, when a later launch's hand-over
    // or a reply can already arrive from another thread.
    std::atomic<bool> ran{false};
    std::thread::id ran_on;
    std::thread([&] {
        post_to_main([&] {
            ran_on = std::this_thread::get_id();
            ran = true;
        });
    }).join();
    EXPECT_FALSE(ran) << "the task ran on the thread that posted it";
    for (int i = 0; i < 100 && !ran; ++i) g_main_context_iteration(nullptr, FALSE);
    ASSERT_TRUE(ran);
    EXPECT_EQ(ran_on, std::this_thread::get_id());
}

TEST(MainThread, ATaskPostedOnTheMainThreadRunsAtOnceWhileItsContextIsFree) {
    bool ran = false;
    post_to_main([&] { ran = true; });
    EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace daredove
