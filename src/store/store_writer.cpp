/*
 * Runs the writing thread behind hand_over(), with the latest copy and the waiting callbacks kept
 * together under mutex_. If B and then C arrive while A is being written, B is dropped, C is
 * written and both callbacks get C's result. The destructor lets run() write what still waits
 * before it joins the thread.
 */
#include "store/store_writer.hpp"

#include <system_error>
#include <utility>

namespace daredove {

StoreWriter::~StoreWriter() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void StoreWriter::hand_over(Stored copy, Saved saved) {
    std::unique_lock lock(mutex_);
    latest_ = std::move(copy);
    waiting_.push_back(std::move(saved));
    if (!thread_.joinable()) {
        try {
            // Started on first use; the new thread blocks on mutex_ until the unlock below.
            thread_ = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            // No thread to be had: the copy is written here, as it was handed over.
            write_latest(lock);
            return;
        }
    }
    lock.unlock();
    changed_.notify_all();
}

void StoreWriter::run() {
    std::unique_lock lock(mutex_);
    while (true) {
        changed_.wait(lock, [this] { return stopping_ || latest_.has_value(); });
        if (!latest_) return;  // stopping, and every copy is written
        write_latest(lock);
    }
}

void StoreWriter::write_latest(std::unique_lock<std::mutex>& lock) {
    Stored copy = std::move(*latest_);
    // Moving out leaves the optional engaged; without the reset run() would write again.
    latest_.reset();
    std::vector<Saved> waiting = std::move(waiting_);
    waiting_.clear();
    // Released for the disk and the callbacks, so that new copies can be handed over meanwhile.
    lock.unlock();
    const Result<void> written = write_(copy);
    for (const Saved& saved : waiting) saved(written);
    lock.lock();
}

}  // namespace daredove
