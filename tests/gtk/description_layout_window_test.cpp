// The descriptions in the real web view: the widest the back end gives for each shape (list
// items, rules, paragraphs, table cells and rows, line breaks, blocks, inline elements,
// pictures, long words, preformatted text), up to the size bound, hostile HTML the back end
// never lets through, and the real READMEs, each laid out and drawn by the page's own code
// within a frame budget.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "desktop_session.hpp"

namespace daredove {
namespace {

using namespace std::chrono_literals;

std::string log_text(const std::filesystem::path& file) {
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    return text.str();
}

// The JSON of every line of `printed` that starts with `prefix`.
std::vector<nlohmann::json> lines_after(const std::string& printed, const std::string& prefix) {
    std::vector<nlohmann::json> found;
    for (std::size_t at = printed.find(prefix); at != std::string::npos;
         at = printed.find(prefix, at + 1)) {
        const std::size_t start = at + prefix.size();
        const std::size_t end = printed.find('\n', start);
        if (end == std::string::npos) break;
        found.push_back(nlohmann::json::parse(printed.substr(start, end - start)));
    }
    return found;
}

// What one description may take from its insertion to the frame that shows it. The page aims
// at a few hundred milliseconds (bench/README.md has the figures); this bound is what no loaded
// or two-core machine passes with a bounded output, while an unbounded one takes a minute.
constexpr int frame_budget_ms = 5000;
// A description that has not been drawn by then holds the page's only thread.
constexpr auto longest_case = 20s;

TEST(DescriptionLayoutWindow, EveryDescriptionTheBackEndGivesIsDrawnWithinAFrameBudget) {
    testing::DesktopSession session;
    ASSERT_TRUE(session.ready()) << "no private display or bus";
    session.set_env("DAREDOVE_TEST_READMES", DAREDOVE_SOURCE_DIR "/tests/game/modrinth/readmes");
    const pid_t app = session.launch(DAREDOVE_DESCRIPTION_LAYOUT_EXE);
    const auto log = session.home() / "app-0.log";
    const auto timings = [&] { return lines_after(log_text(log), "description layout: timing "); };

    const std::string report_start = "description layout: report ";
    std::size_t seen = 0;
    while (log_text(log).find(report_start) == std::string::npos) {
        const bool progressed = testing::wait_until(
            [&] {
                return timings().size() > seen ||
                       log_text(log).find(report_start) != std::string::npos;
            },
            seen == 0 ? testing::kPatience : std::chrono::milliseconds(longest_case));
        ASSERT_TRUE(progressed) << "no description drawn within " << longest_case.count()
                                << " s after the last one:\n"
                                << log_text(log);
        seen = timings().size();
    }
    const auto drawn = timings();
    ASSERT_GE(drawn.size(), 36u) << log_text(log);
    for (const auto& timing : drawn) {
        std::cout << timing.at("name").get<std::string>() << ": " << timing.at("elements")
                  << " elements, drawn in " << timing.at("frameMs") << " ms\n";
        EXPECT_LE(timing.at("frameMs").get<int>(), frame_budget_ms) << timing.dump();
        const std::string name = timing.at("name");
        if (name.starts_with("unsanitised")) {
            // Past the page's own bounds, read on the tree its parser built: text alone.
            EXPECT_EQ(timing.at("elements").get<int>(), 0) << timing.dump();
        }
        if (name.starts_with("README")) {
            // Real READMEs are shown whole, as elements, never as their text.
            EXPECT_GT(timing.at("elements").get<int>(), 50) << timing.dump();
        }
    }
    EXPECT_FALSE(session.exit_code(app, 0ms)) << "the launcher ended:\n" << log_text(log);
}

}  // namespace
}  // namespace daredove
