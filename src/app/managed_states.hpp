// The state objects that live for the whole process. The shell owns them and hands them to the
// commands; each is guarded by its own lock.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "game/console/console.hpp"
#include "store/app_state.hpp"
#include "update/updater.hpp"

namespace daredove {

// The signed-in session in use; the accounts subsystem gives it its content. Tasks hold the
// lock across their own waits, so it is taken on worker threads only.
struct CurrentSession {
    std::mutex mutex;
};

// The Discord presence: connection, activity and switch; the presence subsystem gives it its
// connection and activity. Starts disconnected, hidden and disabled.
struct Presence {
    std::mutex mutex;
    bool enabled = false;
};

// The update found by the last update check: replaced by each check, copied by each install,
// and held only for that, never across network work.
struct PendingUpdate {
    std::mutex mutex;
    std::optional<UpdateRelease> update;
};

class ManagedStates {
public:
    CurrentSession& current() { return current_; }
    Presence& presence() { return presence_; }
    PendingUpdate& pending() { return pending_; }

    // Registered by the setup hook; registering twice is a programming error.
    AppState& register_app_state(std::unique_ptr<AppState> state) {
        if (app_state_) registered_twice("state");
        app_state_ = std::move(state);
        return *app_state_;
    }
    AppState* app_state() { return app_state_.get(); }
    AppState& app_state_expect() {
        if (!app_state_) missing("state");
        return *app_state_;
    }

    void register_console(std::unique_ptr<Console> console) {
        if (console_) registered_twice("console");
        console_ = std::move(console);
    }
    Console* console_state() { return console_.get(); }
    Console& console_state_expect() {
        if (!console_) missing("console");
        return *console_;
    }

private:
    [[noreturn]] static void registered_twice(const char* name) {
        std::fprintf(stderr, "état « %s » enregistré deux fois\n", name);
        std::abort();
    }
    [[noreturn]] static void missing(const char* name) {
        std::fprintf(stderr, "état « %s » absent\n", name);
        std::abort();
    }

    CurrentSession current_;
    Presence presence_;
    PendingUpdate pending_;
    std::unique_ptr<AppState> app_state_;
    std::unique_ptr<Console> console_;
};

}  // namespace daredove
