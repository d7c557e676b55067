// A launch, from a request to a running game: the signed catalogue and the launcher-version
// gate, the server to join, the installation (with "install-progress" events), the mod sync,
// the command line, the game's process with its output piped, a new console session, and the
// game's monitor. Answers as soon as the game runs; the monitor follows it from then on.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "game/console/console.hpp"
#include "game/install/install_version.hpp"
#include "game/launch/game_monitor.hpp"
#include "game/launch/launch_arguments.hpp"
#include "game/launch/launch_events.hpp"
#include "game/launch/launch_request.hpp"
#include "game/manifest/manifest.hpp"
#include "lib/paths.hpp"
#include "net/endpoints.hpp"
#include "platform/game_process.hpp"
#include "runtime/async_runtime.hpp"
#include "store/live_store.hpp"

namespace daredove {

// What a launch works with; every member lives as long as the process.
struct LaunchServices {
    const Endpoints& endpoints;
    Console& console;
    LiveStore& state;
    EmitEvent emit;
    GameStarter& starter;
    AsyncRuntime::Executor monitor_executor;
    std::function<Result<Paths>()> paths = [] { return daredove_paths(); };
    TargetPlatform platform = host_platform();
    std::function<std::uint64_t()> total_memory_mib{};  // empty: the machine's
    MonitorTimings timings{};
    // Runs once the game's process runs and its console session is open, before its monitor can
    // report its end (so a game that ends at once is reported after what this sets).
    std::function<void()> game_started{};
};

// The address to join: a recent server as given, a catalogue mode's own host, or the main
// server; NoQuickPlay for a mode that is not in the catalogue or has no host.
Result<std::string> target_address(const Manifest& manifest, const LaunchTarget& target);

// The request's enabled mods, or the catalogue's defaults (default, not hidden, available).
std::set<std::string> enabled_mod_set(const Manifest& manifest, const LaunchRequest& request);

Result<void> play_game(const LaunchServices& services, const LaunchPlayer& player,
                       const LaunchRequest& request);

// The second half of a launch, once everything is installed: folders, command line, log, the
// process, the console session and the monitor.
Result<void> launch_game(const LaunchServices& services, const LaunchPlayer& player,
                         const LaunchRequest& request, const Paths& paths,
                         const InstalledVersion& installed, const std::string& target);

}  // namespace daredove
