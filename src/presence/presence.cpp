#include "presence/presence.hpp"

namespace daredove {

namespace {

// The caller holds `presence.mutex`.
void store_and_hand_over(Presence& presence, const PresenceActivity& activity) {
    presence.activity = activity;
    if (presence.enabled) presence.worker.show(activity);
}

}  // namespace

void set_activity(Presence& presence, const PresenceActivity& activity) {
    const std::lock_guard lock(presence.mutex);
    store_and_hand_over(presence, activity);
}

void set_presence_enabled(Presence& presence, bool enabled) {
    const std::lock_guard lock(presence.mutex);
    presence.enabled = enabled;
    if (enabled) {
        presence.worker.show(presence.activity);
    } else {
        presence.worker.switch_off();
    }
}

void presence_startup_task(Presence& presence, bool discord_presence) {
    set_activity(presence, PresenceActivity::in_daredove());
    set_presence_enabled(presence, discord_presence);
}

void on_game_exited(Presence& presence, const std::function<bool()>& game_running) {
    const std::lock_guard lock(presence.mutex);
    // A game that starts sets its activity after it counts as running: it is either seen here or
    // replaces the launcher activity afterwards.
    if (game_running && game_running()) return;
    store_and_hand_over(presence, PresenceActivity::in_daredove());
}

}  // namespace daredove
