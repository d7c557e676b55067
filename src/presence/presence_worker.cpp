/*
 * Carries requests from any thread to client_, which the loop in run uses on its own thread.
 * Callers merge their request into waiting_ under mutex_ and signal changed_; the loop takes the
 * whole slot, works unlocked, then publishes the outcome under the lock and signals again. The
 * loop and wait_carried_out sleep on the same condition variable, hence notify_all.
 */
#include "presence/presence_worker.hpp"

#include <utility>

namespace daredove {

PresenceWorker::PresenceWorker(PresenceIdentity identity, std::unique_ptr<DiscordPipes> pipes)
    : client_(std::move(identity), std::move(pipes)), thread_([this] { run(); }) {}

PresenceWorker::~PresenceWorker() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        waiting_ = {};
        changed_.notify_all();
    }
    thread_.join();
}  // the connection closes with `client_`

void PresenceWorker::show(const PresenceActivity& activity) { hand_over(activity); }

void PresenceWorker::switch_off() { hand_over(std::nullopt); }

void PresenceWorker::hand_over(const std::optional<PresenceActivity>& activity) {
    const std::lock_guard lock(mutex_);
    if (activity) {
        waiting_.show = activity;
    } else {
        // Overwrites a waiting activity too: show(A), switch_off(), show(B) leaves {true, B}.
        waiting_ = {true, std::nullopt};
    }
    ++handed_over_;
    changed_.notify_all();
}

bool PresenceWorker::wait_carried_out(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    const std::uint64_t target = handed_over_;
    return changed_.wait_for(lock, limit, [&] { return carried_out_ >= target; });
}

std::optional<std::string> PresenceWorker::connected_as() {
    const std::lock_guard lock(mutex_);
    return connected_as_;
}

void PresenceWorker::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
        if (stopping_) return;
        const Work work = std::exchange(waiting_, {});
        // Read under the same lock as the take, so it counts exactly the work taken: three calls
        // folded together raise carried_out_ by 3, and calls arriving during the exchange stay
        // uncounted.
        const std::uint64_t taken = handed_over_;
        lock.unlock();
        if (work.switch_off) client_.switch_off();
        if (work.show) client_.show(*work.show);
        std::optional<std::string> connected = client_.connected_as();
        lock.lock();
        connected_as_ = std::move(connected);
        carried_out_ = taken;
        changed_.notify_all();
    }
}

}  // namespace daredove
