// A test variant of the launcher for a disk that is slow to flush: it watches its own main loop
// (a tick every 5 ms; the longest gap between two ticks) while the page changes the store again
// and again and pings the window, and prints the page's report with that gap ("slow disk: ..."
// on standard error). Every other call goes to the launcher's own commands.
#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "launcher_variant.hpp"

namespace {

// The main loop's ticks, looked at on the main thread only.
struct LoopWatch {
    gint64 last_tick = 0;
    gint64 longest_gap = 0;
    bool watching = false;

    static gboolean tick(gpointer data) {
        auto& watch = *static_cast<LoopWatch*>(data);
        const gint64 now = g_get_monotonic_time();
        watch.longest_gap = std::max(watch.longest_gap, now - watch.last_tick);
        watch.last_tick = now;
        return G_SOURCE_CONTINUE;
    }

    void start() {
        if (watching) return;
        watching = true;
        last_tick = g_get_monotonic_time();
        g_timeout_add(5, &LoopWatch::tick, this);
    }
};

}  // namespace

int main(int argc, char** argv) {
    LoopWatch watch;
    return daredove::testing::run_launcher_variant(
        argc, argv, [&watch](const daredove::AppHandle&, daredove::CommandCall& call) {
            if (call.name == "watch_loop") {
                watch.start();
                call.answerer.resolve("null");
                return true;
            }
            if (call.name == "slow_disk_report") {
                auto report = nlohmann::json::parse(*call.json_text());
                report["longestLoopGapMs"] = watch.longest_gap / 1000;
                std::fprintf(stderr, "slow disk: %s\n", report.dump().c_str());
                std::fflush(stderr);
                call.answerer.resolve("null");
                return true;
            }
            return false;
        });
}
