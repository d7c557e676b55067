// The real window through a long session of its page's bridge: 50,000 calls in a row, three
// answers of 10 MiB, and 20 bursts of calls between idle spells long enough for WebKit to drop
// its script contexts. The window process must live through it with every answer as sent, and
// hold at the end about what it held at the start.
#include <gtest/gtest.h>

#include <algorithm>

#include <iostream>
#include <regex>
#include <thread>

#include "desktop_session.hpp"

namespace daredove {
namespace {

using namespace std::chrono_literals;
using testing::DesktopSession;

struct Holdings {
    long rss_kib = -1;
    long threads = -1;
    long collectors = -1;  // of the threads, the script engine's garbage collector's
    long fds = -1;
};

// The figures of the variant's line "mark NAME: rss_kib=R threads=T collectors=C fds=F".
Holdings holdings_at(const std::string& printed, const std::string& name) {
    const std::regex line("mark " + name +
                          ": rss_kib=(\\d+) threads=(\\d+) collectors=(\\d+) fds=(\\d+)");
    std::smatch match;
    if (!std::regex_search(printed, match, line)) return {};
    return {std::stol(match[1]), std::stol(match[2]), std::stol(match[3]), std::stol(match[4])};
}

TEST(LongSession, TheWindowLivesThroughCallsInARowBigAnswersAndBurstsAfterIdleSpells) {
    DesktopSession session;
    ASSERT_TRUE(session.ready()) << "no private display or bus";
    const pid_t app = session.launch(DAREDOVE_LONG_SESSION_EXE);
    // About seven minutes of idle spells, and the calls in a row on a loaded machine.
    const auto printed = session.wait_for_report(app, "long session:", 12min);
    ASSERT_TRUE(printed);
    EXPECT_NE(printed->find("long session: in a row 50000/50000; big exact,exact,exact;"
                            " bursts 20/20\n"),
              std::string::npos)
        << *printed;
    EXPECT_FALSE(session.exit_code(app, 0ms)) << "the window process ended";

    const Holdings start = holdings_at(*printed, "start");
    const Holdings big = holdings_at(*printed, "after big answers");
    const Holdings end = holdings_at(*printed, "end");
    ASSERT_GT(start.rss_kib, 0) << *printed;
    ASSERT_GT(big.rss_kib, 0) << *printed;
    ASSERT_GT(end.rss_kib, 0) << *printed;
    std::cout << "start: " << start.rss_kib << " KiB, " << start.threads << " threads ("
              << start.collectors << " collecting), " << start.fds << " descriptors; end: "
              << end.rss_kib << " KiB, " << end.threads << " threads (" << end.collectors
              << " collecting), " << end.fds << " descriptors\n";
    // Back near the start: a leak of a few bytes per answer, or a thread or descriptor per
    // burst, would break these bounds.
    EXPECT_LT(end.rss_kib, start.rss_kib + 64 * 1024) << *printed;
    // The garbage collector's threads are alive at a mark if a collection has just run, one
    // per core at most whatever the session did; they are counted apart.
    const long cores = std::max(1u, std::thread::hardware_concurrency());
    EXPECT_LE(end.collectors, cores) << *printed;
    EXPECT_LE(end.threads - end.collectors, start.threads - start.collectors + 4) << *printed;
    // WebKit's memory monitor opens its files (/proc/self/statm, meminfo, zoneinfo, the cgroup's
    // memory figures: about eight) once, when it first looks: in the first seconds, at the first
    // big answer, or on a quiet machine during the idle spells. Room for them once, whenever
    // they open, and for nothing more.
    constexpr long monitor_files = 8;
    EXPECT_LE(end.fds, start.fds + 12) << *printed;
    EXPECT_LE(end.fds, std::max(big.fds, start.fds + monitor_files) + 2) << *printed;
}

}  // namespace
}  // namespace daredove
