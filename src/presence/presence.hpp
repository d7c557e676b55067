// Discord Rich Presence: the one `Presence` state of the process and the operations that keep
// the player's Discord profile in step with the launcher and the game. Frames go out only when
// the launcher starts, a game starts, a game exits and the switch changes; every failure is
// silent and leaves the state ready for the next try.
//
//   set_activity(presence, PresenceActivity::in_game(on_network, system_clock::now()));
//
// Every operation takes `mutex` and holds it across its blocking exchange with Discord, so
// activities reach Discord in the order their operations took the lock. Call them from worker
// threads, never from the main thread.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "presence/activity.hpp"
#include "presence/discord_pipe.hpp"

namespace daredove {

class AsyncRuntime;

// An open connection and the application id its handshake named.
struct DiscordConnection {
    std::unique_ptr<DiscordPipe> pipe;
    std::string application_id;
};

struct Presence {
    // Without pipes, Discord is never found (nothing is sent).
    explicit Presence(PresenceIdentity who = {}, std::unique_ptr<DiscordPipes> discord = nullptr)
        : identity(std::move(who)), pipes(std::move(discord)) {}

    std::mutex mutex;
    // Under `mutex`:
    std::unique_ptr<DiscordConnection> client;
    PresenceActivity activity;  // Hidden at start
    bool enabled = false;

    const PresenceIdentity identity;
    const std::unique_ptr<DiscordPipes> pipes;
};

// Shows `activity` on Discord, connecting first when there is no connection; a connection that
// broke is replaced once within the call. The caller holds `presence.mutex`.
void update_activity(Presence& presence, const PresenceActivity& activity);

// Stores the activity (also while disabled, so that switching on shows it) and sends it when
// presence is enabled.
void set_activity(Presence& presence, const PresenceActivity& activity);

// Stores the switch. On: sends the current activity. Off: clears the activity on Discord, says
// goodbye and closes the connection, when there is one.
void set_presence_enabled(Presence& presence, bool enabled);

// Detached tasks on the runtime's network pool: they wait on another process.
// At start-up: the in-launcher activity, then the stored `discordPresence` switch.
void presence_startup_task(AsyncRuntime& runtime, Presence& presence, bool discord_presence);
// For each `game-exited`: back to the in-launcher activity, without holding up the emitter,
// unless `game_running` (asked under the presence lock) says that another game started from the
// launcher still runs.
void on_game_exited(AsyncRuntime& runtime, Presence& presence,
                    std::function<bool()> game_running = {});

}  // namespace daredove
