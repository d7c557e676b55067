// Later launches of the real program: one whose arguments pass the hand-over's limit (the
// running window still comes back, and the later launch says why it handed over only a part),
// and one from another session on the same data folder, which does not start beside it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "desktop_session.hpp"

namespace daredove {
namespace {

using namespace std::chrono_literals;

// A running launcher, started minimized; each test launches a later one.
class HandOverWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(session.ready()) << "no private display or bus";
        first = session.launch(DAREDOVE_EXE, {"--minimized"});
        const auto socket = session.home() / "run" / "zo.dedidozoded.azoderar-sic.sock";
        ASSERT_TRUE(testing::wait_until([&] { return std::filesystem::exists(socket); },
                                        testing::kPatience));
    }
    // The later launch's exit code, and what it printed.
    std::pair<std::optional<int>, std::string> launch_later(const std::vector<std::string>& arguments) {
        const pid_t later = session.launch(DAREDOVE_EXE, arguments);
        const std::optional<int> code = session.exit_code(later, testing::kPatience);
        std::stringstream printed;
        printed << std::ifstream(session.home() / "app-1.log").rdbuf();
        return {code, printed.str()};
    }

    testing::DesktopSession session;
    pid_t first = -1;
};

TEST_F(HandOverWindow, ALaunchPastTheLimitBringsTheWindowBackAndSaysWhy) {
    const auto [code, printed] = launch_later({std::string(100 * 1024, 'x')});
    EXPECT_EQ(code, 0) << printed;
    EXPECT_NE(printed.find("[shell] les arguments de ce lancement dépassent 64 Kio : "
                           "Brisel Daredove, déjà ouvert, n'en a reçu qu'une partie."),
              std::string::npos)
        << printed;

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

// Another runtime folder (another session) with the same home: the launch finds the data
// folder's lock held, says so and ends, and the running launcher stays the only one.
TEST_F(HandOverWindow, ALaunchFromAnotherSessionOnTheSameDataFolderDoesNotStart) {
    const auto other_runtime = session.home() / "other-run";
    std::filesystem::create_directories(other_runtime);
    std::filesystem::permissions(other_runtime, std::filesystem::perms::owner_all);
    session.set_env("XDG_RUNTIME_DIR", other_runtime.string());
    const auto [code, printed] = launch_later({});
    EXPECT_EQ(code, 1) << printed;
    EXPECT_NE(printed.find("[shell] Brisel Daredove est déjà ouvert dans une autre session sur "
                           "ce dossier de données : ce lancement s'arrête."),
              std::string::npos)
        << printed;
    EXPECT_FALSE(std::filesystem::exists(other_runtime / "zo.dedidozoded.azoderar-sic.sock"));
    EXPECT_FALSE(session.exit_code(first, 0ms)) << "the first launcher ended";
}

}  // namespace
}  // namespace daredove
