#include "presence/presence.hpp"

#include "presence/frames.hpp"
#include "shell/async_runtime.hpp"

namespace daredove {

namespace {

constexpr int pipe_count = 10;

std::unique_ptr<DiscordConnection> connect(Presence& presence) {
    if (!presence.pipes) return nullptr;
    std::unique_ptr<DiscordPipe> pipe;
    for (int index = 0; index < pipe_count && !pipe; ++index) pipe = presence.pipes->open(index);
    if (!pipe) return nullptr;
    if (!exchange_handshake(*pipe, handshake_payload(presence.identity))) return nullptr;
    return std::make_unique<DiscordConnection>(
        DiscordConnection{std::move(pipe), presence.identity.application_id});
}

void store_and_send(Presence& presence, const PresenceActivity& activity);

}  // namespace

void update_activity(Presence& presence, const PresenceActivity& activity) {
    if (activity.kind == ActivityKind::Hidden) return;
    // A Discord restarted since the last update shows as a failed write on the old connection:
    // one new connection and one more attempt.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!presence.client) presence.client = connect(presence);
        if (!presence.client) return;
        const std::string frame =
            set_activity_payload(presence.identity, activity, random_nonce());
        if (write_frame(*presence.client->pipe, DiscordOpcode::Command, frame)) return;
        presence.client.reset();
    }
}

void set_activity(Presence& presence, const PresenceActivity& activity) {
    const std::lock_guard lock(presence.mutex);
    store_and_send(presence, activity);
}

void set_presence_enabled(Presence& presence, bool enabled) {
    const std::lock_guard lock(presence.mutex);
    presence.enabled = enabled;
    if (enabled) return update_activity(presence, presence.activity);

    std::unique_ptr<DiscordConnection> connection = std::move(presence.client);
    if (!connection) return;
    const PresenceActivity cleared{};  // Hidden: "activity": null
    (void)write_frame(*connection->pipe, DiscordOpcode::Command,
                      set_activity_payload(presence.identity, cleared, random_nonce()));
    (void)write_frame(*connection->pipe, DiscordOpcode::Close, "{}");
}  // the pipe closes with `connection`

void presence_startup_task(AsyncRuntime& runtime, Presence& presence, bool discord_presence) {
    runtime.spawn_network([&presence, discord_presence] {
        set_activity(presence, PresenceActivity::in_daredove());
        set_presence_enabled(presence, discord_presence);
    });
}

void on_game_exited(AsyncRuntime& runtime, Presence& presence,
                    std::function<bool()> game_running) {
    runtime.spawn_network([&presence, game_running = std::move(game_running)] {
        const std::lock_guard lock(presence.mutex);
        // A game that starts sets its activity after it counts as running, under this lock: it
        // either is seen here or replaces the launcher activity afterwards.
        if (game_running && game_running()) return;
        store_and_send(presence, PresenceActivity::in_daredove());
    });
}

namespace {

// The caller holds `presence.mutex`.
void store_and_send(Presence& presence, const PresenceActivity& activity) {
    presence.activity = activity;
    if (presence.enabled) update_activity(presence, activity);
}

}  // namespace

}  // namespace daredove
