// One sign-in at a time: a `login` that arrives while another waits for the browser starts no
// second one; it waits for the running one and answers what it answered.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace daredove {

class SignInFlight {
  public:
    using Answer = std::expected<std::string, std::string>;

    template <typename SignIn>
    Answer run(SignIn&& sign_in) {
        std::unique_lock lock(mutex_);
        if (running_) {
            const std::uint64_t waited = finished_;
            ++waiting_;
            ended_.wait(lock, [&] { return finished_ != waited; });
            --waiting_;
            return *last_;
        }
        running_ = true;
        lock.unlock();
        Answer answer = std::forward<SignIn>(sign_in)();
        lock.lock();
        running_ = false;
        ++finished_;
        last_ = answer;
        ended_.notify_all();
        return answer;
    }

    // How many requests wait for the running sign-in.
    std::size_t waiting() const {
        std::lock_guard lock(mutex_);
        return waiting_;
    }

  private:
    mutable std::mutex mutex_;
    std::condition_variable ended_;
    bool running_ = false;
    std::uint64_t finished_ = 0;
    std::size_t waiting_ = 0;
    std::optional<Answer> last_;
};

}  // namespace daredove
