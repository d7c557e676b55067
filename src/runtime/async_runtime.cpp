#include "runtime/async_runtime.hpp"

#include <algorithm>
#include <asio/steady_timer.hpp>
#include <atomic>
#include <memory>
#include <thread>

namespace daredove {
namespace {

std::size_t worker_count(std::size_t asked) {
    if (asked > 0) return asked;
    return std::max<std::size_t>(2, std::thread::hardware_concurrency());
}

}  // namespace

AsyncRuntime::AsyncRuntime(std::size_t workers, std::size_t blocking_threads)
    : workers_(worker_count(workers)), blocking_(std::max<std::size_t>(1, blocking_threads)) {}

// The network pool joins its threads as it goes.
AsyncRuntime::~AsyncRuntime() {
    workers_.join();
    blocking_.join();
}

void AsyncRuntime::spawn_network(std::function<void()> task,
                                 std::chrono::steady_clock::time_point deadline,
                                 std::function<void()> expired) {
    // Whichever comes first, a thread of the pool or the deadline, takes the work.
    auto taken = std::make_shared<std::atomic<bool>>(false);
    auto timer = std::make_shared<asio::steady_timer>(workers_, deadline);
    timer->async_wait([timer, taken, expired = std::move(expired)](const std::error_code& error) {
        if (!error && !taken->exchange(true)) expired();
    });
    // A task taken in time cancels the timer, so that it holds nothing until the deadline (nor
    // keeps the workers from ending).
    network_.post([taken, timer, task = std::move(task)] {
        if (taken->exchange(true)) return;
        timer->cancel();
        task();
    });
}

void AsyncRuntime::stop() {
    workers_.stop();
    blocking_.stop();
    network_.stop();
    player_waits_.stop();
}

}  // namespace daredove
