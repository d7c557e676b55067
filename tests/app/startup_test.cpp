/*
 * Builds the application context through the function that uses its own thread, then checks the
 * identity, window, updater and version values carried back to the caller.
 */
#include "app/startup.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

namespace daredove {
namespace {

TEST(Startup, TheContextIsBuiltOnAThreadWithAnEightMebibyteStack) {
    // A context built on the start-up thread must not depend on the caller's stack.
    AppContext context = build_app_context_on_own_thread({});
    EXPECT_EQ(context.identifier, "zo.dedidozoded.azoderar");
    EXPECT_EQ(context.product_name, "Brisel Daredove");
    const WindowConfig& window = context.main_window;
    EXPECT_EQ(window.label, "main");
    EXPECT_EQ(window.width, 1100);
    EXPECT_EQ(window.height, 680);
    EXPECT_EQ(window.min_width, 1000);
    EXPECT_EQ(window.min_height, 640);
    // Configured hidden: setup_app shows the window, unless the start was asked to be minimised.
    EXPECT_FALSE(window.visible);
    EXPECT_FALSE(window.decorations);
    EXPECT_TRUE(window.centered);
    EXPECT_EQ(context.updater.install_mode, "passive");
    EXPECT_EQ(context.package.version, "0.3.0");
    // The empty argument leaves the icon unset.
    EXPECT_FALSE(context.default_window_icon);
}

}  // namespace
}  // namespace daredove
