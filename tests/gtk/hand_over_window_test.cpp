// A later launch of the real program whose arguments pass the hand-over's limit: the running
// window still comes back, and the later launch says why it handed over only a part.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "desktop_session.hpp"

namespace daredove {
namespace {

using namespace std::chrono_literals;

TEST(HandOverWindow, ALaunchPastTheLimitBringsTheWindowBackAndSaysWhy) {
    testing::DesktopSession session;
    ASSERT_TRUE(session.ready()) << "no private display or bus";
    const pid_t first = session.launch(DAREDOVE_EXE, {"--minimized"});
    const auto socket = session.home() / "run" / "zo.dedidozoded.azoderar-sic.sock";
    ASSERT_TRUE(testing::wait_until([&] { return std::filesystem::exists(socket); },
                                    testing::kPatience));

    const pid_t later = session.launch(DAREDOVE_EXE, {std::string(100 * 1024, 'x')});
    const std::optional<int> code = session.exit_code(later, testing::kPatience);
    std::stringstream printed;
    printed << std::ifstream(session.home() / "app-1.log").rdbuf();
    EXPECT_EQ(code, 0) << printed.str();
    EXPECT_NE(printed.str().find("[shell] les arguments de ce lancement dépassent 64 Kio : "
                                 "Brisel Daredove, déjà ouvert, n'en a reçu qu'une partie."),
              std::string::npos)
        << printed.str();

    std::optional<testing::WindowInfo> window;
    EXPECT_TRUE(testing::wait_until(
        [&] {
            window = session.find_window("Brisel Daredove");
            return window && window->viewable;
        },
        testing::kPatience))
        << "the running window did not come back";
    EXPECT_FALSE(session.exit_code(first, 0ms)) << "the first launcher ended";
}

}  // namespace
}  // namespace daredove
