// Follows one started game to its end, as one task on the asynchronous runtime: the output pump
// reads both pipes into the log and the console, `quick-play.json` is read every 5 seconds (and
// once more at the end) so that a server the player joins becomes a recent server, and when the
// game has ended the console gets its closing entry, one running game less, and "game-exited"
// goes out with the exit code (null when the game was ended by a signal).
//
// Output still in the pipes when the game ends is read for at most 3 more seconds, so a child
// of the game that keeps the pipes open cannot hold the report back.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "game/console/console.hpp"
#include "game/launch/launch_events.hpp"
#include "game/launch/output_pump.hpp"
#include "platform/game_process.hpp"
#include "runtime/async_runtime.hpp"
#include "store/live_store.hpp"

namespace daredove {

struct MonitorTimings {
    std::chrono::milliseconds quick_play_period{5000};
    std::chrono::milliseconds drain_limit{3000};
};

// What the launch hands over; the monitor owns it from then on.
struct GameMonitorInputs {
    std::unique_ptr<GameProcess> process;
    GameLog log;
    std::string access_token;
    std::filesystem::path quick_play_file;
};

// What the monitor reports to; all of it lives as long as the process.
struct GameMonitorServices {
    Console& console;
    LiveStore& state;
    EmitEvent emit;
    MonitorTimings timings;
    std::size_t line_bound = default_line_bound;
};

// The closing console entry: "Minecraft s'est fermé (code 0)." (info for 0, error otherwise),
// "(code inconnu)" without a code.
ConsoleEntry closing_entry(std::optional<int> code, std::chrono::system_clock::time_point now);

// Starts the monitor on the runtime and returns at once; nobody waits for it.
void spawn_game_monitor(AsyncRuntime::Executor executor, GameMonitorInputs inputs,
                        const GameMonitorServices& services);

}  // namespace daredove
