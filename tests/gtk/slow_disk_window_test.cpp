// The real window on a disk whose every flush takes 200 ms (the preloaded stand-in): the page
// changes the store 200 times (settings, a mod disabled then removed, the onboarding) while it
// pings the window, and the main loop never stalls on the disk; every change still reaches it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "desktop_session.hpp"

namespace daredove {
namespace {

using namespace std::chrono_literals;

TEST(SlowDiskWindow, TheMainLoopNeverWaitsOnTheDiskWhileThePageChangesTheStore) {
    testing::DesktopSession session;
    ASSERT_TRUE(session.ready()) << "no private display or bus";
    session.set_env("LD_PRELOAD", DAREDOVE_SLOW_DISK_PRELOAD);
    session.set_env("DAREDOVE_TEST_FSYNC_DELAY_MS", "200");
    // The jars the page disables then removes, one a round: each removal changes the store.
    const auto personal_mods = session.home() / ".brisellauncher/personal-mods";
    std::filesystem::create_directories(personal_mods);
    for (int round = 0; round < 50; ++round) {
        std::ofstream(personal_mods / ("lent-" + std::to_string(round) + ".jar")) << "jar";
    }
    const pid_t app = session.launch(DAREDOVE_SLOW_DISK_EXE);
    const auto log = session.home() / "app-0.log";
    const std::string report_start = "slow disk: {";
    ASSERT_TRUE(testing::wait_until(
        [&] { return testing::text_of(log).find(report_start) != std::string::npos; },
        testing::kPatience))
        << testing::text_of(log);
    const std::string text = testing::text_of(log);
    const std::size_t start = text.find(report_start) + report_start.size() - 1;
    const auto report = nlohmann::json::parse(text.substr(start, text.find('\n', start) - start));
    std::printf("%s\n", report.dump().c_str());  // the figures, for the record

    EXPECT_EQ(report.at("saved"), 200) << text;
    EXPECT_TRUE(report.at("failures").empty()) << text;
    // A single save held on the main thread takes two flushes, 400 ms, and a wait on a lock held
    // across one flush up to 200 ms; the loop itself answers in a few milliseconds, and this bound
    // leaves room for a loaded machine's scheduling.
    EXPECT_LT(report.at("longestLoopGapMs").get<int>(), 190) << text;
    EXPECT_GT(report.at("pings").get<int>(), 10) << text;

    // What the page read last is what the disk holds: the last round's changes.
    const auto stored =
        nlohmann::json::parse(testing::text_of(session.home() / ".brisellauncher/daredove.json"));
    EXPECT_EQ(stored.at("settings").at("memoryGb"), 3) << text;
    EXPECT_EQ(stored.at("onboarded"), true) << text;
    EXPECT_TRUE(stored.at("disabledPersonalMods").empty()) << text;
    EXPECT_EQ(report.at("memoryGb"), 3) << text;
    EXPECT_FALSE(session.exit_code(app, 0ms)) << "the launcher ended:\n" << text;
}

}  // namespace
}  // namespace daredove
