/*
 * Tickets count up from 0, and `serving_` is the one whose turn it is. Work that comes early is
 * parked in the map, and `done` for the ticket before it runs it on the thread that called `done`.
 */
#include "lib/switches_in_save_order.hpp"

namespace daredove {

std::uint64_t SwitchesInSaveOrder::take_ticket() {
    const std::lock_guard lock(mutex_);
    return next_ticket_++;
}

void SwitchesInSaveOrder::when_turn(std::uint64_t ticket, std::function<void()> work) {
    {
        const std::lock_guard lock(mutex_);
        if (ticket != serving_) {
            waiting_.emplace(ticket, std::move(work));
            return;
        }
    }
    // Called with the lock released: the work ends in `done`, which locks the same non-recursive
    // mutex.
    work();
}

void SwitchesInSaveOrder::done(std::uint64_t ticket) {
    std::function<void()> next;
    {
        const std::lock_guard lock(mutex_);
        if (ticket != serving_) return;
        serving_ = ticket + 1;
        const auto found = waiting_.find(serving_);
        if (found == waiting_.end()) return;
        next = std::move(found->second);
        waiting_.erase(found);
    }
    next();
}

}  // namespace daredove
