// The frameless window under a real window manager (xfwm4): its edges and corners resize it,
// never under its minimum size, and its title bar moves it only while the button is held.
#include <gtest/gtest.h>

#include "desktop_session.hpp"
#include "real_desktop.hpp"

namespace daredove {
namespace {

using namespace std::chrono_literals;

class WindowEdgesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(session.ready()) << "no private display or bus";
        if (!testing::on_path("xfwm4")) GTEST_SKIP() << "xfwm4 is not installed";
        session.launch("xfwm4", {"--compositor=off"});
        session.launch(DAREDOVE_EXE);
        ASSERT_TRUE(testing::wait_until(
            [&] {
                client = testing::client_named(session.display(), "Brisel Daredove");
                const auto shown = geometry();
                return shown && shown->viewable && shown->width >= 1000;
            },
            testing::kPatience));
        // The page is drawn, so its title bar takes presses.
        ASSERT_TRUE(testing::wait_until(
            [&] { return session.count_pixels(*geometry(), 0).distinct > 50; }, testing::kPatience));
    }

    std::optional<testing::WindowInfo> geometry() {
        return client ? testing::window_on_screen(session.display(), client) : std::nullopt;
    }

    // The geometry once it has stopped changing.
    testing::WindowInfo settled() {
        std::optional<testing::WindowInfo> last = geometry();
        for (int calm = 0; calm < 5;) {
            std::this_thread::sleep_for(100ms);
            const auto now = geometry();
            calm = now && last && now->x == last->x && now->y == last->y &&
                           now->width == last->width && now->height == last->height
                       ? calm + 1
                       : 0;
            last = now;
        }
        return *last;
    }

    testing::DesktopSession session;
    testing::FakeInput input{session.display()};
    ::Window client = 0;
};

TEST_F(WindowEdgesTest, EdgesAndCornersResizeTheWindowNeverUnderItsMinimum) {
    const testing::WindowInfo start = settled();
    // The bottom-right corner, outwards.
    input.drag({start.x + start.width - 3, start.y + start.height - 3},
               {start.x + start.width + 147, start.y + start.height + 97});
    const testing::WindowInfo grown = settled();
    EXPECT_NEAR(grown.width, start.width + 150, 8);
    EXPECT_NEAR(grown.height, start.height + 100, 8);
    EXPECT_NEAR(grown.x, start.x, 2);

    // The left side and the top, far inwards: the window stops at 1000 × 640.
    input.drag({grown.x + 2, grown.y + grown.height / 2}, {grown.x + 700, grown.y + grown.height / 2});
    const testing::WindowInfo narrow = settled();
    EXPECT_EQ(narrow.width, 1000);
    EXPECT_EQ(narrow.x + narrow.width, grown.x + grown.width) << "the right side moved";
    input.drag({narrow.x + narrow.width / 2, narrow.y + 2}, {narrow.x + narrow.width / 2, narrow.y + 600});
    const testing::WindowInfo low = settled();
    EXPECT_EQ(low.height, 640);
    EXPECT_EQ(low.y + low.height, narrow.y + narrow.height) << "the bottom moved";
}

TEST_F(WindowEdgesTest, TheTitleBarMovesTheWindowOnlyWhileTheButtonIsHeld) {
    const testing::WindowInfo start = settled();
    const std::pair<int, int> title = {start.x + start.width / 2, start.y + 20};

    // A press held while the page asks for the move: the window follows the pointer.
    input.drag(title, {title.first + 120, title.second + 90}, 400ms);
    const testing::WindowInfo moved = settled();
    EXPECT_NEAR(moved.x, start.x + 120, 4) << "a held drag did not move the window";
    EXPECT_NEAR(moved.y, start.y + 90, 4);

    // A press and release in the same instant, then the pointer moves on with no button held:
    // the window stays where it is.
    const std::pair<int, int> tap = {moved.x + moved.width / 2, moved.y + 20};
    input.move(tap.first, tap.second);
    std::this_thread::sleep_for(100ms);
    input.press(1);
    input.release(1);
    std::this_thread::sleep_for(400ms);
    input.glide(tap, {tap.first - 200, tap.second + 150});
    const testing::WindowInfo after = settled();
    EXPECT_EQ(after.x, moved.x) << "the window followed a pointer with no button held";
    EXPECT_EQ(after.y, moved.y);
}

}  // namespace
}  // namespace daredove
