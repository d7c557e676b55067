// The window under Wayland (weston, drawn in the test's X server, without xdg-activation): once
// minimised it comes back on a later launch.
#include <gtest/gtest.h>

#include "desktop_session.hpp"
#include "real_desktop.hpp"

namespace daredove {
namespace {

using namespace std::chrono_literals;

// Weston's output, at the X server's top-left corner.
constexpr testing::WindowInfo kOutput{0, 0, 0, 1400, 900, true};
// The onboarding's step badge and the page's title bar.
constexpr std::uint32_t kBadge = 0xd9a441;
constexpr std::uint32_t kTitleBar = 0x100e0b;

// The top-right corner of the title bar on weston's output, where the compositor placed the
// window; none while no title bar shows.
std::optional<std::pair<int, int>> title_bar_corner(Display* display) {
    XImage* image = XGetImage(display, DefaultRootWindow(display), 0, 0, kOutput.width,
                              kOutput.height, AllPlanes, ZPixmap);
    if (!image) return std::nullopt;
    std::optional<std::pair<int, int>> corner;
    // Rows below weston's own panel; a run of 200 title-bar pixels marks the bar.
    for (int y = 40; y < kOutput.height && !corner; ++y) {
        int run = 0;
        for (int x = 0; x < kOutput.width; ++x) {
            const std::uint32_t pixel = static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xffffff;
            run = pixel == kTitleBar ? run + 1 : 0;
            if (run >= 200) {
                int end = x;
                while (end + 1 < kOutput.width &&
                       (static_cast<std::uint32_t>(XGetPixel(image, end + 1, y)) & 0xffffff) == kTitleBar)
                    ++end;
                corner = std::make_pair(end, y);
                break;
            }
        }
    }
    XDestroyImage(image);
    return corner;
}

TEST(WaylandWindow, AMinimisedWindowComesBackOnALaterLaunch) {
    if (!testing::on_path("weston")) GTEST_SKIP() << "weston is not installed";
    testing::DesktopSession session;
    ASSERT_TRUE(session.ready()) << "no private display or bus";
    session.launch("weston", {"--backend=x11-backend.so", "--socket=daredove-wayland",
                              "--width=1400", "--height=900", "--idle-time=0"});
    ASSERT_TRUE(testing::wait_until(
        [&] { return std::filesystem::exists(session.runtime() / "daredove-wayland"); },
        testing::kPatience))
        << "weston never opened its socket";
    session.set_env("GDK_BACKEND", "wayland");
    session.set_env("WAYLAND_DISPLAY", "daredove-wayland");
    const auto page_shown = [&] { return session.count_pixels(kOutput, kBadge).matching > 300; };

    session.launch(DAREDOVE_EXE);
    ASSERT_TRUE(testing::wait_until(page_shown, testing::kPatience)) << "the window never showed";
    std::optional<std::pair<int, int>> corner;
    ASSERT_TRUE(testing::wait_until([&] { return (corner = title_bar_corner(session.display())).has_value(); },
                                    testing::kPatience));
    // The page's minimise button, 94 pixels in from the title bar's right end.
    testing::FakeInput input(session.display());
    input.click(corner->first - 94, corner->second + 26, 1);
    ASSERT_TRUE(testing::wait_until([&] { return !page_shown(); }, testing::kPatience))
        << "the minimise button did not minimise the window";

    const pid_t later = session.launch(DAREDOVE_EXE);
    EXPECT_EQ(session.exit_code(later, testing::kPatience), 0);
    EXPECT_TRUE(testing::wait_until(page_shown, testing::kPatience))
        << "the minimised window did not come back";
    session.screenshot(std::filesystem::path(DAREDOVE_ARTIFACTS) / "wayland.png");
}

}  // namespace
}  // namespace daredove
