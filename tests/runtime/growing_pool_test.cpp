#include "runtime/growing_pool.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "runtime/async_runtime.hpp"

namespace daredove {
namespace {

using namespace std::chrono_literals;

// Tasks that wait until the test lets them end, counting how many run at once.
class HeldTasks {
  public:
    std::function<void()> task(int id) {
        return [this, id] {
            std::unique_lock lock(mutex_);
            started_.push_back(id);
            ++running_;
            most_running_ = std::max(most_running_, running_);
            changed_.notify_all();
            changed_.wait(lock, [&] { return released_ > 0; });
            --released_;
            --running_;
            changed_.notify_all();
        };
    }
    void release(int count) {
        const std::lock_guard lock(mutex_);
        released_ += count;
        changed_.notify_all();
    }
    // The ids of the tasks started, once there are `count` of them.
    std::vector<int> started(std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, 20s, [&] { return started_.size() >= count; });
        return started_;
    }
    // Waits until no task runs any more.
    void wait_all_ended() {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, 20s, [&] { return running_ == 0; });
    }
    int most_running() {
        const std::lock_guard lock(mutex_);
        return most_running_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<int> started_;
    int running_ = 0;
    int most_running_ = 0;
    int released_ = 0;
};

TEST(GrowingPool, StartsEveryTaskAtOnceUpToItsCapThenInTheirOrder) {
    HeldTasks held;
    {
        GrowingPool pool(3);
        for (int id = 0; id < 7; ++id) pool.post(held.task(id));
        // The first three run together, none waiting for another to end.
        std::vector<int> first = held.started(3);
        std::sort(first.begin(), first.end());
        EXPECT_EQ(first, (std::vector<int>{0, 1, 2}));
        // Past the cap, each task that ends lets the next in line start.
        for (int next = 3; next < 7; ++next) {
            held.release(1);
            EXPECT_EQ(held.started(next + 1).back(), next);
        }
        held.release(3);
    }
    EXPECT_EQ(held.most_running(), 3);
}

// The mappings of the process that are the size of a thread's stack (8 MiB, its guard page
// apart): an ended thread not yet joined keeps its stack mapped.
int stack_sized_mappings() {
    std::ifstream maps("/proc/self/maps");
    int count = 0;
    for (std::string line; std::getline(maps, line);) {
        const std::size_t dash = line.find('-');
        const std::size_t space = line.find(' ');
        const auto start = std::stoull(line.substr(0, dash), nullptr, 16);
        const auto end = std::stoull(line.substr(dash + 1, space - dash - 1), nullptr, 16);
        const auto size = end - start;
        if (size >= (8u << 20) - (64u << 10) && size <= (8u << 20)) ++count;
    }
    return count;
}

TEST(GrowingPool, ThreadsThatEndAreJoinedWhileThePoolLives) {
    HeldTasks held;
    constexpr int kThreads = 48;
    GrowingPool pool(kThreads, 50ms);
    const int before = stack_sized_mappings();
    for (int id = 0; id < kThreads; ++id) pool.post(held.task(id));
    ASSERT_EQ(held.started(kThreads).size(), static_cast<std::size_t>(kThreads));
    ASSERT_GE(stack_sized_mappings() - before, kThreads / 2);  // some stacks come from its cache
    held.release(kThreads);
    // Every thread is idle past its limit and ends; nothing is posted afterwards.
    std::this_thread::sleep_for(1s);
    // The C library keeps a few joined stacks for later threads; 48 unjoined keep all theirs.
    EXPECT_LT(stack_sized_mappings() - before, 8);
}

// The network pool's threads all held, so that a call can only wait for one.
class FullNetworkPool {
  public:
    explicit FullNetworkPool(AsyncRuntime& runtime) {
        for (std::size_t i = 0; i < network_thread_cap; ++i) {
            runtime.spawn_network(held_.task(static_cast<int>(i)));
        }
        held_.started(network_thread_cap);
    }
    ~FullNetworkPool() {
        held_.release(static_cast<int>(network_thread_cap));
        held_.wait_all_ended();
    }

  private:
    HeldTasks held_;
};

TEST(AsyncRuntime, AWaitingCallIsAnsweredAtItsDeadlineAndItsTaskNeverRuns) {
    AsyncRuntime runtime(2, 1);
    std::atomic<bool> task_ran = false;
    std::promise<std::chrono::steady_clock::time_point> expired;
    const auto start = std::chrono::steady_clock::now();
    {
        FullNetworkPool full(runtime);
        runtime.spawn_network([&] { task_ran = true; }, start + 300ms,
                              [&] { expired.set_value(std::chrono::steady_clock::now()); });
        auto answered = expired.get_future();
        ASSERT_EQ(answered.wait_for(5s), std::future_status::ready);
        const auto at = answered.get() - start;
        EXPECT_GE(at, 300ms);
        EXPECT_LT(at, 1500ms);
    }
    // The held threads are free again: the task that expired is passed over.
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(task_ran);
}

TEST(AsyncRuntime, ACallTakenInTimeRunsAndItsDeadlineHoldsNothingBack) {
    std::atomic<bool> expired = false;
    std::promise<void> ran;
    const auto start = std::chrono::steady_clock::now();
    {
        AsyncRuntime runtime(2, 1);
        runtime.spawn_network([&] { ran.set_value(); }, start + 30s, [&] { expired = true; });
        ASSERT_EQ(ran.get_future().wait_for(5s), std::future_status::ready);
    }
    // The runtime ended without waiting for the deadline.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_FALSE(expired);
}

}  // namespace
}  // namespace daredove
