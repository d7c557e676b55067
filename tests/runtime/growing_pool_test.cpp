#include "runtime/growing_pool.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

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

}  // namespace
}  // namespace daredove
