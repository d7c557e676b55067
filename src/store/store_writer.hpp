// Writes copies of the store to disk on a thread of its own, so that no thread that changes the
// store waits on the disk while it holds the store's lock, and the main thread never does.
// Copies are written one at a time and in the order they were handed over; copies handed over
// while another is being written wait, and only the latest of them is written, its result
// going to every one of them (it holds their changes too).
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "lib/error.hpp"
#include "store/store_records.hpp"

namespace daredove {

class StoreWriter {
  public:
    using Write = std::function<Result<void>(const Stored&)>;
    using Saved = std::function<void(const Result<void>&)>;

    explicit StoreWriter(Write write) : write_(std::move(write)) {}
    // Writes what still waits, then ends the thread.
    ~StoreWriter();
    StoreWriter(const StoreWriter&) = delete;
    StoreWriter& operator=(const StoreWriter&) = delete;

    // Called under the store's lock, so that the copies come in the order of the changes.
    // `saved` is called on the writer's thread once the copy (or a later one) is written.
    void hand_over(Stored copy, Saved saved);

  private:
    void run();
    // Writes the latest copy and tells its waiters; called with `lock` held, returns with it.
    void write_latest(std::unique_lock<std::mutex>& lock);

    const Write write_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<Stored> latest_;
    std::vector<Saved> waiting_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace daredove
