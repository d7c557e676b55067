// The state objects that live for the whole process. The shell owns them and hands them to the
// commands; each is guarded by its own lock.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "auth/current_session.hpp"
#include "game/console/console.hpp"
#include "game/launch/launch_queue.hpp"
#include "platform/posix_game_starter.hpp"
#include "presence/presence.hpp"
#include "store/live_store.hpp"
#include "update/pending_update.hpp"

namespace daredove {

// The game launches of the process: one at a time, through the system's process layer.
struct GameLaunches {
    LaunchQueue queue;
    PosixGameStarter starter;
};

class ManagedStates {
public:
    // The presence starts disconnected, hidden and disabled; without pipes it never finds Discord.
    explicit ManagedStates(PresenceIdentity presence_identity = {},
                           std::unique_ptr<DiscordPipes> discord_pipes = nullptr)
        : presence_(std::move(presence_identity), std::move(discord_pipes)) {}

    CurrentSession& current() { return current_; }
    Presence& presence() { return presence_; }
    PendingUpdate& pending() { return pending_; }
    GameLaunches& launches() { return launches_; }

    // Registered by the setup hook; registering twice is a programming error.
    LiveStore& register_live_store(std::unique_ptr<LiveStore> state) {
        if (live_store_) registered_twice("state");
        live_store_ = std::move(state);
        return *live_store_;
    }
    LiveStore* live_store() { return live_store_.get(); }
    LiveStore& live_store_expect() {
        if (!live_store_) missing("state");
        return *live_store_;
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
    GameLaunches launches_;
    std::unique_ptr<LiveStore> live_store_;
    std::unique_ptr<Console> console_;
};

}  // namespace daredove
