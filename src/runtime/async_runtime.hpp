// The multi-threaded runtime that runs asynchronous commands and background tasks. Three pools,
// so that one kind of wait never holds up another: the workers (plain tasks and C++20
// coroutines, asio::awaitable), the blocking pool for short local work (files, the store), and
// the network pool for work that waits on a service or a process for as long as it takes, which
// grows for every wait so that none queues behind another, up to `network_thread_cap` threads.
// Built on standalone Asio.
#pragma once

#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <chrono>
#include <cstddef>
#include <functional>

#include "runtime/growing_pool.hpp"

namespace daredove {

// The network pool's most threads: past it the waits queue in their order, each bound still
// counted from its call.
inline constexpr std::size_t network_thread_cap = 64;
// The threads that wait on the player: sign-ins share one flight, so one does the waiting.
inline constexpr std::size_t player_wait_thread_cap = 4;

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
    // Runs short blocking work (file operations) on the blocking pool, detached.
    void spawn_blocking(std::function<void()> task) { asio::post(blocking_, std::move(task)); }
    // Runs work that waits on the network (or on another process) on a thread of the network
    // pool, detached: at once while fewer than `network_thread_cap` such tasks run.
    void spawn_network(std::function<void()> task) { network_.post(std::move(task)); }
    // The same for work with a deadline: when no thread has taken the task by `deadline` (all
    // of them busy), `expired` runs in its place on a worker, at the deadline, and the task
    // never runs. A task taken in time keeps its own bound.
    void spawn_network(std::function<void()> task, std::chrono::steady_clock::time_point deadline,
                       std::function<void()> expired);

    // Runs work that waits on the player (a sign-in in the browser) on a small pool of its own,
    // detached, so that it holds no thread of the network pool.
    void spawn_player_wait(std::function<void()> task) { player_waits_.post(std::move(task)); }

    // Stops taking work; running tasks end with the process.
    void stop();

  private:
    asio::thread_pool workers_;
    asio::thread_pool blocking_;
    GrowingPool network_{network_thread_cap};
    GrowingPool player_waits_{player_wait_thread_cap};
};

}  // namespace daredove
