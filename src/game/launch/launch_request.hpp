// What one launch needs besides the signed-in player: what to join, the Java heap, the player's
// extra Java options, the mods switched on and off, full screen. Built by `play` from its
// arguments and a copy of the store; never stored, never sent to the page.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "store/store_records.hpp"

namespace daredove {

namespace launch_target {
// A server the player joined before: one of the recent servers' addresses, exactly as sent.
struct Server {
    std::string address;
    friend bool operator==(const Server&, const Server&) = default;
};
// A catalogue play mode by its id; without an id, the catalogue's main server.
struct Mode {
    std::optional<std::string> mode_id;
    friend bool operator==(const Mode&, const Mode&) = default;
};
}  // namespace launch_target
using LaunchTarget = std::variant<launch_target::Server, launch_target::Mode>;

struct LaunchRequest {
    std::optional<std::uint64_t> memory_mib;  // none: the automatic size
    std::vector<std::string> java_args;
    std::vector<std::string> disabled_personal_mods;  // personal-mod file names, stored order
    std::optional<std::set<std::string>> enabled_mods;  // none: the catalogue's defaults
    bool fullscreen = false;
    LaunchTarget target = launch_target::Mode{};

    friend bool operator==(const LaunchRequest&, const LaunchRequest&) = default;
};

// `javaArgs` split at runs of Unicode white space; quotes mean nothing.
std::vector<std::string> split_java_args(std::string_view java_args);

LaunchRequest build_launch_request(const Stored& stored, LaunchTarget target);

}  // namespace daredove
