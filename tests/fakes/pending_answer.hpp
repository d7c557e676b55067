// One answer of the page's pending call, waited for across threads.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

#include "shell/command_call.hpp"

namespace daredove::testing {

class PendingAnswer {
  public:
    CallAnswerer::Sink sink() {
        return [this](bool ok, std::string json) {
            const std::lock_guard lock(mutex_);
            ok_ = ok;
            json_ = std::move(json);
            ++count_;
            changed_.notify_all();
        };
    }
    // The answer once it came: the JSON on success, the error value otherwise.
    bool wait(std::chrono::seconds limit = std::chrono::seconds(20)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return count_ > 0; });
    }
    bool ok() {
        wait();
        const std::lock_guard lock(mutex_);
        return ok_;
    }
    std::string json() {
        wait();
        const std::lock_guard lock(mutex_);
        return json_;
    }
    // The error text carried by a failed call; what came instead when it did not fail.
    std::string error() {
        if (!wait()) return "(no answer)";
        const std::lock_guard lock(mutex_);
        if (ok_) return "(answered " + json_ + ")";
        return nlohmann::json::parse(json_).get<std::string>();
    }
    int count() {
        const std::lock_guard lock(mutex_);
        return count_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool ok_ = false;
    std::string json_;
    int count_ = 0;
};

}  // namespace daredove::testing
