// The accounts' turn: a lock that the account operations, a sign-in's login and a skin change
// each hold for their whole run, so that none of them writes back an account that another has
// just forgotten. It tells how many wait for it, so that a caller can see that one is queued.
#pragma once

#include <cstddef>
#include <mutex>

namespace daredove {

class AccountTurn {
  public:
    void lock() {
        {
            std::lock_guard count(count_mutex_);
            ++waiting_;
        }
        turn_.lock();
        std::lock_guard count(count_mutex_);
        --waiting_;
    }
    void unlock() { turn_.unlock(); }

    // How many wait for the turn while another holds it.
    std::size_t waiting() const {
        std::lock_guard count(count_mutex_);
        return waiting_;
    }

  private:
    std::mutex turn_;
    mutable std::mutex count_mutex_;
    std::size_t waiting_ = 0;
};

}  // namespace daredove
