/*
 * Runs the call on a second thread and learns from a flag guarded by a mutex whether it returned
 * before the patience ran out.
 */
#include "fakes/returns_by_itself.hpp"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace daredove::testing {

bool returns_by_itself(const std::function<void()>& call, const std::function<void()>& release,
                       std::chrono::milliseconds patience) {
    std::mutex mutex;
    std::condition_variable returned_changed;
    bool returned = false;
    std::thread caller([&] {
        call();
        std::lock_guard lock(mutex);
        returned = true;
        returned_changed.notify_all();
    });
    bool by_itself = false;
    {
        std::unique_lock lock(mutex);
        by_itself = returned_changed.wait_for(lock, patience, [&] { return returned; });
    }
    // The lock is already released here, so the unblocked thread can set its flag and be joined;
    // by_itself keeps the earlier verdict.
    if (!by_itself) release();
    caller.join();
    return by_itself;
}

}  // namespace daredove::testing
