#include "runtime/growing_pool.hpp"

#include <algorithm>

namespace daredove {

GrowingPool::GrowingPool(std::size_t max_threads, std::chrono::milliseconds idle_limit)
    : max_threads_(std::max<std::size_t>(1, max_threads)), idle_limit_(idle_limit) {}

GrowingPool::~GrowingPool() {
    std::map<std::thread::id, std::thread> running;
    {
        const std::lock_guard lock(mutex_);
        closing_ = true;
        running = std::move(threads_);
    }
    work_.notify_all();
    for (auto& [id, thread] : running) thread.join();
    join_ended();
}

void GrowingPool::post(std::function<void()> task) {
    {
        const std::lock_guard lock(mutex_);
        if (stopped_ || closing_) return;
        // A thread moves itself here under the lock and needs it no more: it only has to end,
        // and is joined before the cap is checked, so that the cap counts living threads.
        for (std::thread& thread : ended_) thread.join();
        ended_.clear();
        queue_.push_back(std::move(task));
        if (queue_.size() > idle_ && threads_.size() < max_threads_) {
            std::thread thread([this] { serve(); });
            threads_.emplace(thread.get_id(), std::move(thread));
            return;
        }
    }
    work_.notify_one();
}

void GrowingPool::stop() {
    std::deque<std::function<void()>> dropped;
    {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
        dropped = std::move(queue_);
    }
    work_.notify_all();
}

void GrowingPool::serve() {
    std::unique_lock lock(mutex_);
    while (true) {
        ++idle_;
        const bool has_work = work_.wait_for(lock, idle_limit_, [&] {
            return !queue_.empty() || stopped_ || closing_;
        });
        --idle_;
        if (!has_work || queue_.empty()) break;
        std::function<void()> task = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        task();
        task = nullptr;
        lock.lock();
    }
    // Past the destructor's hand-over the thread is joined there; otherwise by the next thread
    // that ends, the next post or the destructor. It joins those that ended before it, so at
    // most one ended thread keeps its stack while the pool is quiet.
    std::vector<std::thread> earlier = std::move(ended_);
    ended_.clear();
    if (auto self = threads_.find(std::this_thread::get_id()); self != threads_.end()) {
        ended_.push_back(std::move(self->second));
        threads_.erase(self);
    }
    lock.unlock();
    for (std::thread& thread : earlier) thread.join();
}

void GrowingPool::join_ended() {
    std::vector<std::thread> ended;
    {
        const std::lock_guard lock(mutex_);
        ended = std::move(ended_);
    }
    for (auto& thread : ended) thread.join();
}

}  // namespace daredove
