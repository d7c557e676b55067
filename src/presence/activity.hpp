// What the player's Discord profile shows, and the JSON of the frames that carry it.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "net/endpoints.hpp"

namespace daredove {

enum class ActivityKind : std::uint8_t {
    InDaredove = 0,  // the launcher is open, no game started from it is running
    InGame = 1,      // a game has been started
    Hidden = 2,      // nothing to show: sends nothing, opens no connection
};

struct PresenceActivity {
    ActivityKind kind = ActivityKind::Hidden;
    // For InGame: started for a play mode or the main server (true), or another server.
    bool on_network = false;
    // For InGame: the launch time, whole seconds since 1970-01-01 UTC.
    std::int64_t start = 0;

    static PresenceActivity in_daredove() { return {ActivityKind::InDaredove, false, 0}; }
    // The in-game activity of a game launched at `now` (0 for a clock before 1970).
    static PresenceActivity in_game(bool on_network, std::chrono::system_clock::time_point now);
};

// Who the launcher is on Discord and what its activity points to; fixed for the process.
struct PresenceIdentity {
    std::string application_id;  // the network's Discord application, sent in the handshake
    std::string invite_url;      // "Rejoindre le Discord"
    std::string site_url;        // "Site"
    std::string play_host;       // shown as "Sur {play_host}"
    std::int64_t process_id = 0;

    // The build's values and the running process.
    static PresenceIdentity of_process(const Endpoints& endpoints);
};

// Compact JSON, keys in ascending byte order.
std::string handshake_payload(const PresenceIdentity& identity);
// The SET_ACTIVITY command; a Hidden activity clears it ("activity": null).
std::string set_activity_payload(const PresenceIdentity& identity,
                                 const PresenceActivity& activity, const std::string& nonce);
// A new random version-4 UUID, lower-case with hyphens.
std::string random_nonce();

}  // namespace daredove
