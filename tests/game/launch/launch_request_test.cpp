/*
 * Checks how the player's raw JVM argument text is split into words, and how saved settings plus a
 * target become one launch request. The settings test alters one stored value and builds again, so
 * each result reflects the settings as they stood at that call.
 */
#include "game/launch/launch_request.hpp"

#include <gtest/gtest.h>

namespace daredove {
namespace {

using Args = std::vector<std::string>;

TEST(LaunchRequest, JavaArgsSplitAtUnicodeWhiteSpace) {
    EXPECT_EQ(split_java_args("  -Xss4M   -XX:+UseG1GC "), (Args{"-Xss4M", "-XX:+UseG1GC"}));
    // Quotes carry no meaning to the splitter: the space inside them still cuts, and both quote
    // marks stay in the pieces.
    EXPECT_EQ(split_java_args("-Dname=\"Mon Serveur\""), (Args{"-Dname=\"Mon", "Serveur\""}));
    EXPECT_EQ(split_java_args("   \t\n "), Args{});
    // The separators here are U+00A0, U+2003 and a vertical tab.
    EXPECT_EQ(split_java_args("-Da\xC2\xA0-Db\xE2\x80\x83-Dc\x0B-Dd"),
              (Args{"-Da", "-Db", "-Dc", "-Dd"}));
    EXPECT_EQ(split_java_args("-Dé=ü"), (Args{"-Dé=ü"}));
}

TEST(LaunchRequest, BuiltFromTheStoredSettings) {
    Stored stored;
    stored.settings.memory_auto = false;
    stored.settings.memory_gb = 6;
    stored.settings.fullscreen = true;
    stored.settings.enabled_mods = std::vector<std::string>{"sodium", "iris", "sodium"};
    stored.disabled_personal_mods = {"b.jar", "a.jar"};
    const LaunchRequest request =
        build_launch_request(stored, launch_target::Server{"mc.example:25566"});
    // Gigabytes become mebibytes: 6 * 1024 = 6144.
    EXPECT_EQ(request.memory_mib, 6144u);
    EXPECT_TRUE(request.fullscreen);
    // The repeated "sodium" collapses because the request holds a set, while the disabled list
    // below keeps its order.
    EXPECT_EQ(request.enabled_mods, (std::set<std::string>{"iris", "sodium"}));
    EXPECT_EQ(request.disabled_personal_mods, (Args{"b.jar", "a.jar"}));
    EXPECT_EQ(request.target, LaunchTarget(launch_target::Server{"mc.example:25566"}));

    stored.settings.memory_auto = true;
    stored.settings.enabled_mods = std::vector<std::string>{};
    const LaunchRequest automatic = build_launch_request(stored, launch_target::Mode{});
    EXPECT_EQ(automatic.memory_mib, std::nullopt);
    ASSERT_TRUE(automatic.enabled_mods.has_value());  // an empty choice is still a choice
    EXPECT_TRUE(automatic.enabled_mods->empty());

    stored.settings.enabled_mods.reset();
    EXPECT_EQ(build_launch_request(stored, launch_target::Mode{}).enabled_mods, std::nullopt);
}

}  // namespace
}  // namespace daredove
