// One launch at a time: a `play` that arrives while another one is installing or starting the
// game waits for it, so that two launches never install into, clean or truncate the same folders
// and log at once. Waiting holds no thread: the queued job is posted when its turn comes.
#pragma once

#include <deque>
#include <functional>
#include <mutex>

namespace daredove {

class LaunchQueue {
  public:
    // Hands a job to a thread (the runtime's blocking pool).
    using Post = std::function<void(std::function<void()>)>;

    // Runs `job` once every job submitted before it has finished; never two at once. The queue
    // must outlive its jobs.
    void submit(const Post& post, std::function<void()> job);

  private:
    void run_in_turn();

    std::mutex mutex_;
    std::deque<std::function<void()>> waiting_;
    bool running_ = false;
};

}  // namespace daredove
