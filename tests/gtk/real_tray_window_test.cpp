// The tray with real hosts: the xfce4 panel as StatusNotifier watcher and host, and trayer as an
// XEmbed-only tray. A left click on the icon brings the window back and opens no menu; a right
// click opens the menu, whose two entries work. Each case is skipped where its host is absent.
#include <gtest/gtest.h>

#include "desktop_session.hpp"
#include "real_desktop.hpp"

namespace daredove {
namespace {

using namespace std::chrono_literals;
using testing::DesktopSession;
using testing::FakeInput;
using testing::kPatience;
using testing::wait_until;

constexpr const char* kLauncherTitle = "Brisel Daredove";

class RealTrayTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(session.ready()) << "no private display or bus"; }

    bool launcher_window_viewable(bool viewable) {
        return wait_until(
            [&] {
                const ::Window client = testing::client_named(session.display(), kLauncherTitle);
                const auto window = testing::window_on_screen(session.display(), client);
                return client && window && window->viewable == viewable;
            },
            kPatience);
    }

    // The dock window of the host, once it is on screen.
    std::optional<testing::WindowInfo> dock() {
        std::optional<testing::WindowInfo> found;
        wait_until(
            [&] {
                const auto docks = testing::viewable_windows_of_type(
                    session.display(), "_NET_WM_WINDOW_TYPE_DOCK");
                if (!docks.empty()) found = testing::window_on_screen(session.display(), docks[0]);
                return found.has_value();
            },
            kPatience);
        return found;
    }

    // Waits until the dock has grown to hold the launcher's icon, and gives the icon's middle.
    std::optional<std::pair<int, int>> icon_in(const testing::WindowInfo& empty) {
        std::optional<testing::WindowInfo> grown;
        const bool seen = wait_until(
            [&] {
                grown = testing::window_on_screen(session.display(), empty.id);
                return grown && grown->width > empty.width + 3;
            },
            kPatience);
        if (!seen) return std::nullopt;
        // The icon is the dock's only one, and fills most of it.
        return std::make_pair(grown->x + grown->width / 2, grown->y + grown->height / 2);
    }

    // No menu opens within a while after a click.
    bool no_menu_opens() {
        return !wait_until([&] { return testing::a_menu_is_open(session.display()); }, 1500ms);
    }

    // Right-clicks the icon and picks the menu's entry at `position` (0 the first) by keyboard.
    void pick_from_menu(const std::pair<int, int>& icon, int position) {
        input.click(icon.first, icon.second, 3);
        ASSERT_TRUE(wait_until([&] { return testing::a_menu_is_open(session.display()); },
                               kPatience))
            << "a right click opened no menu";
        for (int step = 0; step <= position; ++step) input.key(XK_Down);
        input.key(XK_Return);
    }

    // Left click shows the window and opens no menu; closing hides it while the icon is on
    // screen; "Ouvrir le Brisel Daredove" shows it again; "Quitter" ends the launcher with 0.
    void expect_the_icon_and_its_menu_work(pid_t app, const std::pair<int, int>& icon) {
        input.click(icon.first, icon.second, 1);
        EXPECT_TRUE(launcher_window_viewable(true)) << "a left click did not show the window";
        EXPECT_TRUE(no_menu_opens()) << "a left click opened the menu";
        input.key(XK_Escape);

        auto window = session.find_window(kLauncherTitle);
        ASSERT_TRUE(window);
        session.request_close(window->id);
        EXPECT_TRUE(launcher_window_viewable(false)) << "closing did not hide the window";

        pick_from_menu(icon, 0);
        EXPECT_TRUE(launcher_window_viewable(true)) << "the menu's first entry did not show it";
        pick_from_menu(icon, 1);
        EXPECT_EQ(session.exit_code(app, kPatience), 0) << "\"Quitter\" did not end the launcher";
    }

    DesktopSession session;
    FakeInput input{session.display()};
};

TEST_F(RealTrayTest, OnTheXfcePanelALeftClickShowsTheWindowAndTheRightClickOpensTheMenu) {
    if (!testing::on_path("xfce4-panel")) GTEST_SKIP() << "xfce4-panel is not installed";
    testing::start_xfce_panel(session);
    ASSERT_TRUE(wait_until(
        [&] { return testing::registered_tray_items(session.bus_address()).has_value(); },
        kPatience))
        << "the panel never became the StatusNotifier watcher";
    const auto empty = dock();
    ASSERT_TRUE(empty) << "the panel never showed";
    const pid_t app = session.launch(DAREDOVE_EXE, {"--minimized"});
    std::vector<std::string> items;
    ASSERT_TRUE(wait_until(
        [&] {
            items = testing::registered_tray_items(session.bus_address()).value_or(items);
            return !items.empty();
        },
        kPatience))
        << "the launcher's item never registered with the panel";

    // The host's own call of a primary click: the window comes back.
    EXPECT_TRUE(testing::call_tray_item(session.bus_address(), items[0], "Activate"));
    EXPECT_TRUE(launcher_window_viewable(true)) << "Activate did not show the window";
    auto window = session.find_window(kLauncherTitle);
    ASSERT_TRUE(window);
    session.request_close(window->id);
    EXPECT_TRUE(launcher_window_viewable(false));

    const auto icon = icon_in(*empty);
    ASSERT_TRUE(icon) << "the panel never showed the icon";
    expect_the_icon_and_its_menu_work(app, *icon);
    session.screenshot(std::filesystem::path(DAREDOVE_ARTIFACTS) / "xfce-panel-tray.png");
}

TEST_F(RealTrayTest, InAnXEmbedTrayALeftClickShowsTheWindowAndTheRightClickOpensTheMenu) {
    if (!testing::on_path("trayer")) GTEST_SKIP() << "trayer is not installed";
    session.launch("trayer", {"--edge", "top", "--align", "left", "--widthtype", "request",
                              "--height", "32", "--SetDockType", "true", "--expand", "false"});
    const auto empty = dock();
    ASSERT_TRUE(empty) << "trayer never showed";
    const pid_t app = session.launch(DAREDOVE_EXE, {"--minimized"});
    const auto icon = icon_in(*empty);
    ASSERT_TRUE(icon) << "trayer never took the icon";
    expect_the_icon_and_its_menu_work(app, *icon);
}

TEST_F(RealTrayTest, WithNoTrayClosingMinimizesTheWindowUntilATrayShowsTheIcon) {
    if (!testing::on_path("xfwm4") || !testing::on_path("trayer"))
        GTEST_SKIP() << "xfwm4 or trayer is not installed";
    session.launch("xfwm4", {"--compositor=off"});
    const pid_t app = session.launch(DAREDOVE_EXE);
    ASSERT_TRUE(launcher_window_viewable(true));
    // The window manager's frame is the top-level now: the client is found through it.
    const ::Window client = testing::client_named(session.display(), kLauncherTitle);
    ASSERT_NE(client, 0u);

    // No tray at all: the window goes to the task bar, not out of reach.
    session.request_close(client);
    EXPECT_TRUE(wait_until([&] { return testing::wm_state(session.display(), client) == IconicState; },
                           kPatience))
        << "closing with no tray did not minimise the window";
    EXPECT_FALSE(session.exit_code(app, 0ms));

    // A tray comes: the window leaves the task bar for it, and its icon brings it back.
    session.launch("trayer", {"--edge", "top", "--align", "left", "--widthtype", "request",
                              "--height", "32", "--SetDockType", "true", "--expand", "false"});
    EXPECT_TRUE(wait_until(
        [&] { return testing::wm_state(session.display(), client) == WithdrawnState; }, kPatience))
        << "the window stayed minimised once a tray showed the icon";
    const auto tray = dock();
    ASSERT_TRUE(tray) << "trayer never showed";
    input.click(tray->x + tray->width / 2, tray->y + tray->height / 2, 1);
    EXPECT_TRUE(wait_until(
        [&] { return testing::wm_state(session.display(), client) == NormalState; }, kPatience))
        << "the tray's icon did not bring the window back";
}

}  // namespace
}  // namespace daredove
