// The session of the active account, in memory only: one lock over an optional `Session`.
// Writers replace the whole value; readers copy what they need under the lock. The account
// commands take it only to replace the value, after their network and vault work; a skin change
// holds it for its whole run (then the store lock inside it, never the other way round). Tasks
// may hold it across their own waits, so it is taken on worker threads only.
//
// Beside it, the accounts' turn: `login` (from the redirect on), `restore_session`,
// `use_account`, `remove_account` and a skin change each hold it for their whole run, so that a
// refresh never writes back an account that a removal has just forgotten. It is taken before any
// other lock.
// And the sign-in in flight: one browser sign-in at a time.
#pragma once

#include <mutex>
#include <optional>
#include <utility>

#include "auth/account_turn.hpp"
#include "auth/session.hpp"
#include "auth/sign_in_flight.hpp"

namespace daredove {

class CurrentSession {
  public:
    // The value under the lock, for a holder that works across several steps.
    class Locked {
      public:
        std::optional<Session>& operator*() { return owner_.session_; }
        std::optional<Session>* operator->() { return &owner_.session_; }

      private:
        friend class CurrentSession;
        explicit Locked(CurrentSession& owner) : owner_(owner), lock_(owner.mutex_) {}

        CurrentSession& owner_;
        std::unique_lock<std::mutex> lock_;
    };

    Locked lock() { return Locked(*this); }

    std::optional<Session> snapshot() {
        std::lock_guard guard(mutex_);
        return session_;
    }
    void replace(std::optional<Session> session) {
        std::lock_guard guard(mutex_);
        session_ = std::move(session);
    }

    AccountTurn& account_turn() { return turn_; }
    SignInFlight& sign_in_flight() { return sign_in_; }

  private:
    std::mutex mutex_;
    std::optional<Session> session_;
    AccountTurn turn_;
    SignInFlight sign_in_;
};

}  // namespace daredove
