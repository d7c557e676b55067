/*
 * Runs submitted jobs one by one in arrival order, with a single posted runner that drains the
 * queue.
 */
#include "game/launch/launch_queue.hpp"

namespace daredove {

void LaunchQueue::submit(const Post& post, std::function<void()> job) {
    {
        const std::lock_guard lock(mutex_);
        waiting_.push_back(std::move(job));
        if (running_) return;
        running_ = true;
    }
    post([this] { run_in_turn(); });
}

void LaunchQueue::run_in_turn() {
    while (true) {
        std::function<void()> job;
        {
            const std::lock_guard lock(mutex_);
            // Finding the queue empty and clearing running_ happen under one lock; otherwise a job
            // submitted in between would wait with no runner.
            if (waiting_.empty()) {
                running_ = false;
                return;
            }
            job = std::move(waiting_.front());
            waiting_.pop_front();
        }
        job();
    }
}

}  // namespace daredove
