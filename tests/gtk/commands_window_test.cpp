// The launcher's own commands answered through the real window's bridge: at start the page
// reads the store (get_stored) and the system information (system_info).
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <fstream>

#include "desktop_session.hpp"

namespace daredove {
namespace {

using namespace std::chrono_literals;
using testing::DesktopSession;
using testing::kPatience;
using testing::wait_until;

// The step badge of the onboarding, shown only once the page has the store.
constexpr std::uint32_t onboarding_badge = 0xd9a441;

TEST(CommandsWindow, ThePageReadsTheStoreAndTheSystemInformation) {
    DesktopSession session;
    ASSERT_TRUE(session.ready()) << "no private display or bus";
    const auto root = session.home() / ".brisellauncher";
    std::filesystem::create_directories(root / "runtimes/java-runtime-delta");
    std::ofstream(root / "daredove.json")
        << R"({"onboarded":false,"settings":{"keepInTray":false}})";
    const auto release = root / "runtimes/java-runtime-delta/release";
    std::ofstream(release) << "JAVA_VERSION=\"21.0.3\"\n";

    // system_info reads the runtime's release file; nothing else opens it at start.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, release.c_str(), IN_OPEN), 0);
    const auto release_opened = [&] {
        alignas(inotify_event) char buffer[4096];
        return read(watch, buffer, sizeof buffer) > 0;
    };

    const pid_t app = session.launch(DAREDOVE_EXE);
    std::optional<testing::WindowInfo> window;
    ASSERT_TRUE(wait_until(
        [&] {
            window = session.find_window("Brisel Daredove");
            return window && window->viewable;
        },
        kPatience));
    const bool has_store = wait_until(
        [&] { return session.count_pixels(*window, onboarding_badge).matching > 300; }, kPatience);
    const bool has_system_info = wait_until(release_opened, kPatience);
    session.screenshot(std::filesystem::path(DAREDOVE_ARTIFACTS) / "commands.png");
    close(watch);
    EXPECT_TRUE(has_store) << "the page never showed the onboarding read from the store";
    EXPECT_TRUE(has_system_info) << "system_info never ran";

    session.request_close(window->id);
    EXPECT_EQ(session.exit_code(app, kPatience), 0);
}

}  // namespace
}  // namespace daredove
