// A pool for work that waits (on a service, on another process): a task starts at once, on an
// idle thread or on a new one when all are busy, so that it waits behind no other, as long as
// fewer tasks than the pool's cap run. Past the cap the tasks wait their turn in the order they
// were posted: a bound counted from a call still holds, as each task checks what is left of it
// when it starts.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace daredove {

class GrowingPool {
  public:
    // At most `max_threads` threads (at least one); a thread idle for `idle_limit` ends, so the
    // pool keeps no thread it does not need.
    explicit GrowingPool(std::size_t max_threads,
                         std::chrono::milliseconds idle_limit = std::chrono::seconds(30));
    // Runs the tasks already posted to their end, then joins every thread.
    ~GrowingPool();
    GrowingPool(const GrowingPool&) = delete;
    GrowingPool& operator=(const GrowingPool&) = delete;

    void post(std::function<void()> task);
    // Drops the tasks not started yet and takes no more; running tasks end on their own.
    void stop();

  private:
    void serve();
    // Joins the threads that have ended. Called without the lock.
    void join_ended();

    const std::size_t max_threads_;
    const std::chrono::milliseconds idle_limit_;
    std::mutex mutex_;
    std::condition_variable work_;
    std::deque<std::function<void()>> queue_;
    std::size_t idle_ = 0;
    bool stopped_ = false;
    bool closing_ = false;
    std::map<std::thread::id, std::thread> threads_;
    // Threads out of their loop, joined by the next thread that ends, the next post or the
    // destructor.
    std::vector<std::thread> ended_;
};

}  // namespace daredove
