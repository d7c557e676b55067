/*
 * Connects the loopback world to the real launch code and records the events it emits. Each play()
 * assembles its services afresh from the harness members, so changes made to `timings` or
 * `endpoints` between launches take effect.
 */
#include "fakes/launch_harness.hpp"

#include <fstream>

namespace daredove::testing {

EmitEvent EventRecorder::emitter() {
    // The callback keeps a pointer to this recorder, which must outlive it. It may be called from
    // several threads.
    return [this](std::string_view name, std::string_view payload) {
        {
            const std::lock_guard lock(mutex_);
            events_.emplace_back(name, payload);
        }
        changed_.notify_all();
    };
}

std::vector<std::pair<std::string, std::string>> EventRecorder::events() const {
    const std::lock_guard lock(mutex_);
    return events_;
}

std::vector<std::string> EventRecorder::payloads(std::string_view name) const {
    std::vector<std::string> out;
    // events() returns a copy, so the filtering runs without the lock.
    for (const auto& [event, payload] : events()) {
        if (event == name) out.push_back(payload);
    }
    return out;
}

bool EventRecorder::wait_for(std::string_view name, std::size_t count,
                             std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] {
        std::size_t seen = 0;
        // Counts from the first recorded event, so those that came before the wait count as well:
        // with 2 already seen, waiting for 3 needs one more.
        for (const auto& event : events_) seen += event.first == name ? 1 : 0;
        return seen >= count;
    });
}

LaunchHarness::LaunchHarness(std::string java_program)
    : world(std::move(java_program)),
      script_variable("DAREDOVE_FAKE_GAME_SCRIPT", (scratch / "script.txt").string()),
      state(world.paths.root) {
    // The default script, so that a test that sets none still has a file to play.
    script({"exit 0"});
}

// Every game must have ended by now: the runtime waits for its monitors.
LaunchHarness::~LaunchHarness() { runtime.reset(); }

void LaunchHarness::script(const std::vector<std::string>& lines) {
    // Truncation drops the previous script entirely.
    std::ofstream file(scratch / "script.txt", std::ios::trunc);
    for (const std::string& line : lines) file << line << '\n';
}

LaunchServices LaunchHarness::services() {
    LaunchServices services{endpoints, console, state, events.emitter(), starter,
                            runtime->executor()};
    services.paths = [paths = world.paths]() -> Result<Paths> { return paths; };
    // A fixed 16 GiB keeps results independent of the machine running the test.
    services.total_memory_mib = [] { return std::uint64_t{16384}; };
    services.timings = timings;
    return services;
}

Result<void> LaunchHarness::play(const LaunchRequest& request) {
    return play_game(services(), player, request);
}

}  // namespace daredove::testing
