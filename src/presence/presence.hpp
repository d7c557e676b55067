// Discord Rich Presence: the one `Presence` state of the process and the operations that keep
// the player's Discord profile in step with the launcher and the game. Frames go out only when
// the launcher starts, a game starts, a game exits and the switch changes; every failure is
// silent and leaves the state ready for the next try.
//
//   set_activity(presence, PresenceActivity::in_game(on_network, system_clock::now()));
//
// Every operation stores what it asks for under `mutex` and hands the exchange with Discord to
// the presence's own worker, in the same taking of the lock: it returns at once, whatever
// Discord does, and what reaches Discord follows the order in which operations took the lock.
// Any thread may call them.
#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "presence/activity.hpp"
#include "presence/discord_pipe.hpp"
#include "presence/presence_worker.hpp"

namespace daredove {

struct Presence {
    // Without pipes, Discord is never found (nothing is sent).
    explicit Presence(PresenceIdentity who = {}, std::unique_ptr<DiscordPipes> discord = nullptr)
        : worker(std::move(who), std::move(discord)) {}

    // Held only to store and hand over, never across an exchange with Discord.
    std::mutex mutex;
    // Under `mutex`: what the launcher last asked for.
    PresenceActivity activity;  // Hidden at start
    bool enabled = false;

    PresenceWorker worker;
};

// Stores the activity (also while disabled, so that switching on shows it) and, when presence is
// enabled, hands it over to be shown.
void set_activity(Presence& presence, const PresenceActivity& activity);

// Stores the switch. On: hands the current activity over to be shown. Off: hands over clearing
// the activity on Discord, saying goodbye and closing the connection, when there is one.
void set_presence_enabled(Presence& presence, bool enabled);

// At start-up: the in-launcher activity, then the stored `discordPresence` switch.
void presence_startup_task(Presence& presence, bool discord_presence);
// For each `game-exited`: back to the in-launcher activity unless `game_running` says that
// another game started from the launcher still runs. `game_running` is asked under the presence
// lock (so a game that starts meanwhile is either seen or replaces the activity afterwards); it
// must not call back into the presence.
void on_game_exited(Presence& presence, const std::function<bool()>& game_running = {});

}  // namespace daredove
