// The thread that does the presence's exchanges with Discord, so that the launcher's commands
// and tasks only hand work over and never wait on Discord. Work is carried out in the order it
// was handed over; what waits to be taken is folded into at most a switch-off followed by the
// latest activity, which shows on Discord what the same steps one by one would leave there.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "presence/discord_client.hpp"

namespace daredove {

class PresenceWorker {
  public:
    PresenceWorker(PresenceIdentity identity, std::unique_ptr<DiscordPipes> pipes);
    // Stops taking work and drops what waits; the work in progress ends within the pipe's limits,
    // then the connection closes (Discord then shows nothing for the launcher).
    ~PresenceWorker();
    PresenceWorker(const PresenceWorker&) = delete;
    PresenceWorker& operator=(const PresenceWorker&) = delete;

    // Both return at once. Shows the activity after what was handed over before; it replaces an
    // activity that still waits.
    void show(const PresenceActivity& activity);
    // Clears the activity and closes the connection after what was handed over before; an
    // activity that still waits is dropped, it would be cleared at once.
    void switch_off();

    // Waits until the work handed over before the call has been carried out (sent, or failed);
    // false after `limit`.
    bool wait_carried_out(std::chrono::milliseconds limit);
    // The application id of the open connection as the last work carried out left it.
    std::optional<std::string> connected_as();

  private:
    struct Work {
        bool switch_off = false;                // first: clear, say goodbye, close
        std::optional<PresenceActivity> show;  // then: the activity to show
        bool empty() const { return !switch_off && !show; }
    };

    void hand_over(const std::optional<PresenceActivity>& activity);
    void run();

    DiscordClient client_;  // the worker thread's alone
    std::mutex mutex_;
    std::condition_variable changed_;
    // Under `mutex_`:
    Work waiting_;
    std::uint64_t handed_over_ = 0;  // pieces of work handed over so far
    std::uint64_t carried_out_ = 0;  // of those, how many are carried out
    std::optional<std::string> connected_as_;
    bool stopping_ = false;
    std::thread thread_;  // last: starts once the members above exist
};

}  // namespace daredove
