// A launch as the launcher runs it, for tests: the loopback world, a console and a store, an
// event recorder, the real process layer and a small runtime, with the monitor's timings
// shortened. The fake game's script lives in one file that `script()` rewrites before a launch.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "fakes/launch_world.hpp"
#include "fakes/scoped_env.hpp"
#include "game/launch/play_game.hpp"
#include "platform/posix_game_starter.hpp"

namespace daredove::testing {

// Records every event; waits for them.
class EventRecorder {
  public:
    EmitEvent emitter();
    std::vector<std::pair<std::string, std::string>> events() const;
    std::vector<std::string> payloads(std::string_view name) const;
    // Waits until `count` events of that name have come; false after `limit`.
    bool wait_for(std::string_view name, std::size_t count,
                  std::chrono::milliseconds limit = std::chrono::seconds(20)) const;

  private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::pair<std::string, std::string>> events_;
};

class LaunchHarness {
  public:
    // `java_program`: the bytes of the runtime's "bin/java".
    explicit LaunchHarness(std::string java_program);
    ~LaunchHarness();

    // The fake game's script for the next launches, one command per line.
    void script(const std::vector<std::string>& lines);
    LaunchServices services();
    Result<void> play(const LaunchRequest& request);

    LaunchWorld world;
    Endpoints endpoints = world.endpoints();
    TempDir scratch;
    ScopedEnv script_variable;
    Console console;
    LiveStore state;
    EventRecorder events;
    PosixGameStarter starter;
    LaunchPlayer player{"Steve", "0123abcd-4567-89ef-0123-456789abcdef", "tok-SECRET-42"};
    MonitorTimings timings{std::chrono::milliseconds(50), std::chrono::milliseconds(300)};
    std::unique_ptr<AsyncRuntime> runtime = std::make_unique<AsyncRuntime>(2, 1);
};

}  // namespace daredove::testing
