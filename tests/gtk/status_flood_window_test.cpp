// The real window under 1,500 status calls at once on a route that never answers: its threads
// stay within the network pool's cap above those of the settled window, and every call is
// answered offline within its bound.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "desktop_session.hpp"
#include "fakes/black_hole.hpp"
#include "runtime/async_runtime.hpp"

namespace daredove {
namespace {

using namespace std::chrono_literals;

std::size_t threads_of(pid_t pid) {
    std::error_code error;
    std::size_t count = 0;
    for (std::filesystem::directory_iterator task("/proc/" + std::to_string(pid) + "/task", error);
         !error && task != std::filesystem::directory_iterator(); task.increment(error)) {
        ++count;
    }
    return count;
}

TEST(StatusFloodWindow, TheWindowsThreadsStayWithinTheCapAndEveryCallIsAnsweredInTime) {
    testing::SilentNameServer name_server;
    testing::UnacceptingListener peer;
    testing::DesktopSession session;
    ASSERT_TRUE(session.ready()) << "no private display or bus";
    session.set_env("DAREDOVE_TEST_NAME_SERVER", name_server.server());
    session.set_env("DAREDOVE_TEST_SILENT_PEER", peer.address());
    const pid_t app = session.launch(DAREDOVE_STATUS_FLOOD_EXE);
    const auto log = session.home() / "app-0.log";
    const auto printed = [&] { return testing::text_of(log); };

    ASSERT_TRUE(testing::wait_until(
        [&] { return printed().find("status flood: settled") != std::string::npos; },
        testing::kPatience))
        << printed();
    // The page waits 3 s before its calls: the settled window's threads.
    std::this_thread::sleep_for(1s);
    const std::size_t settled = threads_of(app);
    ASSERT_GT(settled, 0u);

    std::size_t most = settled;
    const std::string report_start = "status flood: {";
    const bool reported = testing::wait_until(
        [&] {
            most = std::max(most, threads_of(app));
            return printed().find(report_start) != std::string::npos;
        },
        testing::kPatience);
    ASSERT_TRUE(reported) << printed();
    const std::string text = printed();
    const std::size_t start = text.find(report_start) + report_start.size() - 1;
    const auto report = nlohmann::json::parse(text.substr(start, text.find('\n', start) - start));

    // GLib and WebKit start and end a few threads of their own at any time (their worker
    // pools): room for those, so the count measures the network pool, not their timing.
    constexpr std::size_t library_threads = 8;
    EXPECT_LE(most, settled + network_thread_cap + library_threads)
        << "the window's threads passed the cap";
    EXPECT_EQ(report.at("offline"), 1500) << text;
    // The status's 6 s bound, with room for the page and a loaded machine: a call that waited a
    // whole turn behind the first ones would take twice as long.
    EXPECT_LE(report.at("longestMs").get<int>(), 10000) << text;
    EXPECT_FALSE(session.exit_code(app, 0ms)) << "the launcher ended:\n" << text;
}

}  // namespace
}  // namespace daredove
