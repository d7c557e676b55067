// The multi-threaded runtime that runs asynchronous commands and background tasks, with a
// separate pool for blocking file work. Built on standalone Asio: tasks may be plain functions
// or C++20 coroutines (asio::awaitable).
#pragma once

#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <cstddef>
#include <functional>

namespace daredove {

class AsyncRuntime {
public:
    // `workers` 0 picks the machine's core count (at least 2).
    explicit AsyncRuntime(std::size_t workers = 0, std::size_t blocking_threads = 4);
    ~AsyncRuntime();
    AsyncRuntime(const AsyncRuntime&) = delete;
    AsyncRuntime& operator=(const AsyncRuntime&) = delete;

    using Executor = asio::thread_pool::executor_type;
    Executor executor() { return workers_.get_executor(); }
    Executor blocking_executor() { return blocking_.get_executor(); }

    // Runs the task on a worker; detached: nobody waits for it or can cancel it.
    void spawn(std::function<void()> task) { asio::post(workers_, std::move(task)); }
    // Runs a coroutine on the workers, detached.
    void spawn(asio::awaitable<void> task) {
        asio::co_spawn(workers_, std::move(task), asio::detached);
    }
    // Runs blocking work (file operations) on the blocking pool, detached.
    void spawn_blocking(std::function<void()> task) { asio::post(blocking_, std::move(task)); }

    // Stops taking work; running tasks end with the process.
    void stop();

private:
    asio::thread_pool workers_;
    asio::thread_pool blocking_;
};

}  // namespace daredove
