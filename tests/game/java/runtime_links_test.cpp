/*
 * Checks the links placed inside a Java runtime folder, first the textual rule on targets, then
 * real links on disk, then several installs working at once. A target is judged by how deep the
 * link's own folder lies below the runtime root, and placing must also see through links that
 * already exist there. Refusals must leave nothing behind, and a repeated or competing placement
 * must still succeed.
 */
#include "game/java/runtime_links.hpp"

#include <gtest/gtest.h>

#include <barrier>
#include <thread>

#include "fakes/temp_dir.hpp"

namespace daredove {
namespace {

TEST(RuntimeLinks, TargetsMayOnlyClimbAsFarAsTheirFolderIsDeep) {
    struct Case {
        const char* target;
        std::size_t depth;
        bool inside;
    };
    // Depth counts the folders between the runtime root and the link: ../../x is fine from depth 2
    // and leaves the runtime from depth 1. a/../../x is refused even at depth 3, though it climbs
    // one level on paper, because a could itself be a link and .. would then start from wherever
    // it leads.
    const Case cases[] = {
        {"libjli.so", 0, true},  {"../lib/libjli.so", 1, true},
        {"../../x", 2, true},    {"../../x", 1, false},
        {"..", 0, false},        {"/usr/lib/libc.so", 3, false},
        {"a/../../x", 3, false}, {"./a", 0, true},
        {"", 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(link_target_stays_inside(c.target, c.depth), c.inside)
            << c.target << " at depth " << c.depth;
    }
}

TEST(RuntimeLinks, LinksAreMadeInsideAndRefusedOutside) {
    testing::TempDir dir;
    const auto runtime = dir / "runtimes" / "java-runtime-delta";
    std::filesystem::create_directories(runtime / "lib");
    // The bin folder does not exist yet, since the setup made just lib, so placing the link has to
    // create it.
    ASSERT_TRUE(place_runtime_link(runtime, "bin/libjli.so", "../lib/libjli.so"));
    EXPECT_EQ(std::filesystem::read_symlink(runtime / "bin/libjli.so"), "../lib/libjli.so");
    // Again with the same target: kept; with another: replaced.
    ASSERT_TRUE(place_runtime_link(runtime, "bin/libjli.so", "../lib/libjli.so"));
    ASSERT_TRUE(place_runtime_link(runtime, "bin/libjli.so", "../lib/other.so"));
    EXPECT_EQ(std::filesystem::read_symlink(runtime / "bin/libjli.so"), "../lib/other.so");

    for (const auto& [path, target] :
         std::vector<std::pair<std::string, std::string>>{{"bin/escape", "../../../outside"},
                                                          {"bin/absolute", "/etc/passwd"},
                                                          {"../escape", "x"},
                                                          {"/tmp/escape", "x"}}) {
        const auto result = place_runtime_link(runtime, path, target);
        ASSERT_FALSE(result) << path;
        EXPECT_EQ(result.error().kind(), DaredoveError::Kind::InvalidVersion);
    }
    EXPECT_FALSE(std::filesystem::is_symlink(runtime / "bin/escape"));

    // A link that makes a folder an alias of the runtime root cannot be used to climb out.
    ASSERT_TRUE(place_runtime_link(runtime, "a/b/root", "../.."));
    // By its text this link lies three folders deep and ../x would be allowed. On disk a/b/root is
    // the runtime itself, so the link would land at the root, where ../x already points outside.
    EXPECT_FALSE(place_runtime_link(runtime, "a/b/root/up", "../x"));
    EXPECT_FALSE(std::filesystem::is_symlink(runtime / "up"));
    EXPECT_TRUE(std::filesystem::is_empty(dir / "runtimes" / "java-runtime-delta" / "lib"));
}

TEST(RuntimeLinks, InstallsPlacingTheSameLinksAtOnceAllSucceed) {
    testing::TempDir dir;
    const auto runtime = dir / "runtimes" / "java-runtime-delta";
    std::filesystem::create_directories(runtime / "bin");
    constexpr int kInstalls = 6;
    constexpr int kLinks = 300;
    for (int i = 0; i < kLinks; i += 2) {  // half of them left by an older runtime
        std::filesystem::create_symlink("../lib/old.so", runtime / "bin" / std::to_string(i));
    }
    // The barrier lets all threads go together, so that they compete for the same names. Even
    // numbers start with an old link to replace and odd ones with none, which covers both ways two
    // installs can collide.
    std::barrier start(kInstalls);
    std::vector<int> failures(kInstalls, 0);
    std::vector<std::thread> installs;
    for (int n = 0; n < kInstalls; ++n) {
        installs.emplace_back([&, n] {
            start.arrive_and_wait();
            for (int i = 0; i < kLinks; ++i) {
                if (!place_runtime_link(runtime, "bin/" + std::to_string(i), "../lib/libjli.so")) {
                    // Each thread counts in its own slot, so plain integers are enough; they are
                    // read after the joins.
                    ++failures[n];
                }
            }
        });
    }
    for (auto& install : installs) install.join();
    EXPECT_EQ(failures, std::vector<int>(kInstalls, 0));
    for (int i = 0; i < kLinks; ++i) {
        EXPECT_EQ(std::filesystem::read_symlink(runtime / "bin" / std::to_string(i)),
                  "../lib/libjli.so");
    }
}

}  // namespace
}  // namespace daredove
