// Runs pieces of work one at a time in the order of their tickets, without blocking a thread
// while a piece waits for its turn. `save_settings` takes a ticket while it holds the store
// lock, so the switches outside the launcher are applied in the order the settings were stored.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

namespace daredove {

class SwitchesInSaveOrder {
  public:
    std::uint64_t take_ticket();
    // Runs `work` now when every earlier ticket is done, else once the last of them is. The
    // work must end with `done(ticket)`.
    void when_turn(std::uint64_t ticket, std::function<void()> work);
    void done(std::uint64_t ticket);

  private:
    std::mutex mutex_;
    std::uint64_t next_ticket_ = 0;
    std::uint64_t serving_ = 0;
    std::map<std::uint64_t, std::function<void()>> waiting_;
};

}  // namespace daredove
