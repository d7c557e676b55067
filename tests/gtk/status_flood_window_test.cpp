// The real window with its network pool flooded on a route that never answers (a name server
// that drops every query, a peer that never accepts): its threads, name lookups included, stay
// within the network pool's cap above those of the settled window, and every call is answered
// within its bound from the call, waiting for a thread or not.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "desktop_session.hpp"
#include "fakes/black_hole.hpp"
#include "fakes/scoped_env.hpp"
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

// GLib and WebKit start and end a few threads of their own at any time (their worker pools):
// room for those, so the count measures the network pool, not their timing.
constexpr std::size_t library_threads = 8;

// How the site feed's address names the silent peer.
enum class SiteName { Address, HostName };

// One run of the flood variant in the given mode, on a route that never answers.
class FloodRun {
  public:
    explicit FloodRun(const std::string& mode, SiteName site = SiteName::Address) {
        if (!session_.ready()) return;
        session_.set_env("DAREDOVE_TEST_NAME_SERVER", name_server_.server());
        session_.set_env("DAREDOVE_TEST_SILENT_PEER", peer_.address());
        session_.set_env("DAREDOVE_TEST_FLOOD_MODE", mode);
        // No proxy from the environment: every name is the launcher's to look up.
        for (const char* proxy : testing::proxy_variables) session_.set_env(proxy, std::nullopt);
        // The catalogue and the site feed go to the silent peer too; a host name needs a lookup,
        // which the silent name server never answers.
        session_.set_env("BRISEL_MANIFEST_DIR", std::nullopt);
        const std::string port = peer_.address().substr(peer_.address().rfind(':'));
        session_.set_env("BRISEL_SITE_URL", site == SiteName::HostName
                                                ? "http://site.black-hole.test" + port
                                                : "http://" + peer_.address());
        app_ = session_.launch(DAREDOVE_STATUS_FLOOD_EXE);
    }

    bool ready() { return session_.ready(); }

    // Waits for the page's report, counting the threads of the settled window first (the page
    // waits 3 s before its calls), then the most seen meanwhile.
    bool wait_for_report() {
        const auto log = session_.home() / "app-0.log";
        const auto printed = [&] { return testing::text_of(log); };
        if (!testing::wait_until(
                [&] { return printed().find("status flood: settled") != std::string::npos; },
                testing::kPatience)) {
            text = printed();
            return false;
        }
        std::this_thread::sleep_for(1s);
        settled = threads_of(app_);
        most = settled;
        const std::string report_start = "status flood: {";
        const bool reported = testing::wait_until(
            [&] {
                most = std::max(most, threads_of(app_));
                return printed().find(report_start) != std::string::npos;
            },
            testing::kPatience);
        text = printed();
        if (!reported) return false;
        const std::size_t start = text.find(report_start) + report_start.size() - 1;
        report = nlohmann::json::parse(text.substr(start, text.find('\n', start) - start));
        return true;
    }

    bool still_running() { return !session_.exit_code(app_, 0ms); }

    std::size_t settled = 0;
    std::size_t most = 0;
    std::string text;
    nlohmann::json report;

  private:
    testing::SilentNameServer name_server_;
    testing::UnacceptingListener peer_;
    testing::DesktopSession session_;
    pid_t app_ = -1;
};

TEST(StatusFloodWindow, TheWindowsThreadsStayWithinTheCapAndEveryCallIsAnsweredInTime) {
    FloodRun run("status");
    ASSERT_TRUE(run.ready()) << "no private display or bus";
    ASSERT_TRUE(run.wait_for_report()) << run.text;
    ASSERT_GT(run.settled, 0u);
    EXPECT_LE(run.most, run.settled + network_thread_cap + library_threads)
        << "the window's threads passed the cap";
    EXPECT_EQ(run.report.at("offline"), 1500) << run.text;
    // The status's 6 s bound, with room for the page and a loaded machine: a call that waited a
    // whole turn behind the first ones would take twice as long.
    EXPECT_LE(run.report.at("longestMs").get<int>(), 10000) << run.text;
    EXPECT_TRUE(run.still_running()) << "the launcher ended:\n" << run.text;
}

// 300 feeds at once: each asks for its three parts at once, from its one thread of the pool.
void expect_a_flood_of_feeds_within_the_cap(SiteName site) {
    FloodRun run("feed", site);
    ASSERT_TRUE(run.ready()) << "no private display or bus";
    ASSERT_TRUE(run.wait_for_report()) << run.text;
    std::printf("%s, threads %zu settled, %zu at most\n", run.report.dump().c_str(), run.settled,
                run.most);
    EXPECT_LE(run.most, run.settled + network_thread_cap + library_threads)
        << "the window's threads passed the cap";
    EXPECT_EQ(run.report.at("answered"), 300) << run.text;
    // The feed's 10 s bound, with room for the page.
    EXPECT_LE(run.report.at("longestMs").get<int>(), 11000) << run.text;
    EXPECT_TRUE(run.still_running()) << "the launcher ended:\n" << run.text;
}

TEST(StatusFloodWindow, AFloodOfFeedsKeepsTheThreadsWithinTheCap) {
    expect_a_flood_of_feeds_within_the_cap(SiteName::Address);
}

// Each feed's host is looked up on its own thread of the pool, with a name server that drops
// every query: no lookup thread of libcurl's beside them.
TEST(StatusFloodWindow, AFloodOfFeedsFromANamedSiteKeepsTheThreadsWithinTheCap) {
    expect_a_flood_of_feeds_within_the_cap(SiteName::HostName);
}

TEST(StatusFloodWindow, CallsWaitingForAThreadAreAnsweredAtTheirBoundFromTheCall) {
    FloodRun run("held");
    ASSERT_TRUE(run.ready()) << "no private display or bus";
    ASSERT_TRUE(run.wait_for_report()) << run.text;
    std::printf("%s\n", run.report.dump().c_str());  // the figures, for the record
    // Every thread of the pool waits 30 s on the content server's connection: the status (6 s)
    // and the feed (10 s) are answered at their bounds, with room for the page.
    EXPECT_EQ(run.report.at("heldAnswered"), 0) << "the pool was not full:\n" << run.text;
    EXPECT_EQ(run.report.at("statusOnline"), false) << run.text;
    EXPECT_LE(run.report.at("statusMs").get<int>(), 7000) << run.text;
    EXPECT_GE(run.report.at("statusMs").get<int>(), 5000) << run.text;
    EXPECT_LE(run.report.at("feedMs").get<int>(), 11000) << run.text;
    EXPECT_LE(run.most, run.settled + network_thread_cap + library_threads)
        << "the window's threads passed the cap";
    EXPECT_TRUE(run.still_running()) << "the launcher ended:\n" << run.text;
}

TEST(StatusFloodWindow, AReloadDropsTheOldPagesCallsAndTheNewPagesCallsKeepTheirBounds) {
    FloodRun run("reload");
    ASSERT_TRUE(run.ready()) << "no private display or bus";
    ASSERT_TRUE(run.wait_for_report()) << run.text;
    std::printf("%s\n", run.report.dump().c_str());  // the figures, for the record
    // The old page's 100 calls wait 30 s each on the content server; once it is gone they are
    // dropped or abandoned, and a thread takes the new page's status (a closed port: answered
    // at once). One still waiting would be answered only at its 6 s bound.
    EXPECT_EQ(run.report.at("statusOnline"), false) << run.text;
    EXPECT_LT(run.report.at("statusMs").get<int>(), 3000) << run.text;
    EXPECT_LE(run.most, run.settled + network_thread_cap + library_threads)
        << "the window's threads passed the cap";
    EXPECT_TRUE(run.still_running()) << "the launcher ended:\n" << run.text;
}

}  // namespace
}  // namespace daredove
