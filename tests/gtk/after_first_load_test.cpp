// Work that waits for the page's first load: held until a while after the load finishes, or until
// the fallback delay passes, then run at the main loop's idles, one an idle, in the order it came.
#include <gtest/gtest.h>
#include <glib.h>

#include <chrono>
#include <memory>
#include <string>

#include "gtk/after_first_load.hpp"

namespace daredove {
namespace {

using namespace std::chrono_literals;

// Runs the default main context's pending work, as the loop would while nothing else happens.
void run_pending() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

// Runs the default main context until `done` holds or `limit` has passed.
template <typename Done>
void run_until(Done done, std::chrono::milliseconds limit) {
    const gint64 end = g_get_monotonic_time() + limit.count() * 1000;
    while (!done() && g_get_monotonic_time() < end) g_main_context_iteration(nullptr, FALSE);
}

TEST(AfterFirstLoad, TasksWaitForThePagesFirstLoadThenRunInTheirOrderOneAnIdle) {
    std::string ran;
    AfterFirstLoad after(2s, 60s);
    after.add([&] { ran += "icon "; });
    after.add([&] { ran += "tray "; });
    run_pending();
    EXPECT_EQ(ran, "") << "ran before the page had loaded";

    after.page_loaded();
    EXPECT_EQ(ran, "") << "ran inside the load's own handler";
    run_pending();
    EXPECT_EQ(ran, "") << "ran before the first screen's while";
    // One task an idle: the loop handles what came meanwhile between two of them.
    run_until([&] { return !ran.empty(); }, 5s);
    EXPECT_EQ(ran, "icon ");
    run_pending();
    EXPECT_EQ(ran, "icon tray ");

    // Past the load, a task added later (or by a task) runs at the next idle; a second load
    // runs nothing again.
    after.add([&] {
        ran += "late ";
        after.add([&] { ran += "queued-by-a-task "; });
    });
    after.page_loaded();
    run_pending();
    EXPECT_EQ(ran, "icon tray late queued-by-a-task ");
}

TEST(AfterFirstLoad, APageThatNeverFinishesLoadingHoldsTheTasksOnlyUntilTheFallback) {
    bool ran = false;
    AfterFirstLoad after(60s, 50ms);
    after.add([&] { ran = true; });
    run_pending();
    EXPECT_FALSE(ran);
    run_until([&] { return ran; }, 5s);
    EXPECT_TRUE(ran) << "the fallback never came";
}

TEST(AfterFirstLoad, TasksOfAWindowGoneBeforeTheirTimeNeverRun) {
    bool ran = false;
    auto after = std::make_unique<AfterFirstLoad>(0ms, 20ms);
    after->add([&] { ran = true; });
    after->page_loaded();
    after.reset();
    run_until([] { return false; }, 100ms);
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace daredove
