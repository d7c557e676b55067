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

    // Whether the window's geometry, read now, meets `test` (never while it cannot be read);
    // each change of what was read is kept for a failure's message.
    bool shown_as(const std::function<bool(const testing::WindowInfo&)>& test) {
        const auto now = geometry();
        const std::string read = now ? std::to_string(now->x) + "," + std::to_string(now->y) + " " +
                                           std::to_string(now->width) + "×" +
                                           std::to_string(now->height)
                                     : "unreadable";
        if (trail.empty() || trail.back() != read) trail.push_back(read);
        return now && test(*now);
    }
    // What the drags have read, in order, then forgotten.
    std::string read_trail() {
        std::string text;
        for (const std::string& read : trail) text += (text.empty() ? "" : " → ") + read;
        trail.clear();
        return text;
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
    std::vector<std::string> trail;
};

TEST_F(WindowEdgesTest, EdgesAndCornersResizeTheWindowNeverUnderItsMinimum) {
    const testing::WindowInfo start = settled();
    // The bottom-right corner, outwards.
    EXPECT_TRUE(input.drag({start.x + start.width - 3, start.y + start.height - 3},
                           {start.x + start.width + 147, start.y + start.height + 97}, [&] {
                               return shown_as([&](const auto& now) {
                                   return now.width >= start.width + 140;
                               });
                           }))
        << "the corner did not resize the window: " << read_trail();
    const testing::WindowInfo grown = settled();
    EXPECT_NEAR(grown.width, start.width + 150, 8);
    EXPECT_NEAR(grown.height, start.height + 100, 8);
    EXPECT_NEAR(grown.x, start.x, 2);

    // The left side and the top, far inwards: the window stops at 1000 × 640. While the button is
    // held the window manager takes no move of the pointer that would pass the minimum, so the
    // window may stop up to one step of the longer glide short of it; the release puts it there.
    const int step = 700 / testing::FakeInput::glide_steps + 1;
    const int middle = grown.y + grown.height / 2;
    trail.clear();
    EXPECT_TRUE(input.drag({grown.x + 2, middle}, {grown.x + 700, middle},
                           [&] {
                               return shown_as([&](const auto& now) {
                                   return now.width <= 1000 + step;
                               });
                           }))
        << "the left side did not resize the window, from " << grown.x << " " << grown.width
        << ": " << read_trail();
    const testing::WindowInfo narrow = settled();
    EXPECT_EQ(narrow.width, 1000);
    EXPECT_EQ(narrow.x + narrow.width, grown.x + grown.width) << "the right side moved";
    const int centre = narrow.x + narrow.width / 2;
    trail.clear();
    EXPECT_TRUE(input.drag({centre, narrow.y + 2}, {centre, narrow.y + 600},
                           [&] {
                               return shown_as([&](const auto& now) {
                                   return now.height <= 640 + step;
                               });
                           }))
        << "the top did not resize the window, from " << narrow.y << " " << narrow.height << ": "
        << read_trail();
    const testing::WindowInfo low = settled();
    EXPECT_EQ(low.height, 640);
    EXPECT_EQ(low.y + low.height, narrow.y + narrow.height) << "the bottom moved";
}

TEST_F(WindowEdgesTest, TheTitleBarMovesTheWindowOnlyWhileTheButtonIsHeld) {
    const testing::WindowInfo start = settled();
    std::pair<int, int> pointer = {start.x + start.width / 2, start.y + 20};

    // A press held on the title bar: once the page's request has started the move (the pointer
    // creeps until the window follows), the window follows the pointer.
    input.move(pointer.first, pointer.second);
    std::this_thread::sleep_for(60ms);
    input.press(1);
    const bool started = testing::wait_until(
        [&] {
            pointer.first += 1;
            input.move(pointer.first, pointer.second);
            std::this_thread::sleep_for(20ms);
            return geometry()->x != start.x;
        },
        testing::kPatience);
    const testing::WindowInfo from = *geometry();
    const std::pair<int, int> to = {pointer.first + 120, pointer.second + 90};
    input.glide(pointer, to);
    const bool followed = input.stir_until(
        to, [&] { return geometry()->x >= from.x + 119 && geometry()->y >= from.y + 89; });
    input.release(1);
    EXPECT_TRUE(started && followed) << "a held press did not move the window";
    const testing::WindowInfo moved = settled();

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
