// One launch through the real path with a real JVM: the client jar holds a tiny game compiled
// here with javac, so a wrong class-path separator, quoting or main class fails the launch.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "fakes/launch_harness.hpp"
#include "fakes/zip_builder.hpp"
#include "lib/fs.hpp"

namespace daredove {
namespace {

namespace fs = std::filesystem;

// The program's path through PATH, resolved; empty when it is not installed.
fs::path installed_program(const std::string& name) {
    // Without PATH the list of folders is empty and the result is an empty path.
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        std::error_code error;
        // Resolving fails for a file that does not exist, so this call is also the existence test,
        // and the first folder that has the program wins.
        const fs::path found = fs::canonical(fs::path(folder) / name, error);
        if (!error) return found;
    }
    return {};
}

TEST(RealJvm, TheTinyGameJoinsTheServerItWasGiven) {
    const fs::path java = installed_program("java");
    const fs::path javac = installed_program("javac");
    ASSERT_FALSE(java.empty() || javac.empty()) << "openjdk-17 is a listed dependency";

    // The harness is given a script in place of Java. It passes its arguments on unchanged, spaces
    // included, and `exec` makes the JVM take over the process, so the exit code seen is the
    // game's own.
    testing::LaunchHarness h("#!/bin/sh\nexec '" + java.string() + "' \"$@\"\n");
    const fs::path classes = h.scratch / "classes";
    const std::string compile = "'" + javac.string() + "' -d '" + classes.string() + "' '" +
                                DAREDOVE_TINY_GAME_SOURCE + "'";
    ASSERT_EQ(std::system(compile.c_str()), 0);
    const std::vector<std::uint8_t> jar = testing::make_zip(
        {{"brisel/TinyGame.class", testing::file_bytes(classes / "brisel" / "TinyGame.class")}});
    const auto client = h.world.mojang.add_blob("/v1/objects/client/client.jar",
                                                std::string(jar.begin(), jar.end()));
    // The hash, size and address come from the blob just added, so the description agrees with the
    // jar that is served.
    h.world.mojang.vanilla["downloads"]["client"] = {
        {"sha1", client.sha1}, {"size", client.size}, {"url", client.url}};
    h.world.mojang.fabric["mainClass"] = "brisel.TinyGame";
    h.world.publish();

    LaunchRequest request;
    request.memory_mib = 256;
    request.target = launch_target::Mode{"lobby"};
    ASSERT_TRUE(h.play(request));
    // The console is read only after the exit event; the long wait leaves time for a JVM to start.
    ASSERT_TRUE(h.events.wait_for(game_exited_event, 1, std::chrono::seconds(60)));
    EXPECT_EQ(h.events.payloads(game_exited_event), std::vector<std::string>{"0"});

    const std::vector<ConsoleEntry> entries = console_since(h.console, 0).entries;
    // Two entries come from the game and the last from the launcher. On failure the raw game
    // output is printed to show why.
    ASSERT_EQ(entries.size(), 3u) << *read_file(h.world.paths.game_output_log);
    EXPECT_EQ(entries[0].message, "join lobby.brisel.example");
    EXPECT_EQ(entries[0].logger, "brisel.TinyGame");
    EXPECT_EQ(entries[1].level, ConsoleLevel::warn);
    EXPECT_EQ(entries[1].message,
              "gameDir " + h.world.paths.game.string() + " logging " +
                  (h.world.paths.assets / "log_configs" / "client-1.12.xml").string());
    EXPECT_EQ(entries[2].message, "Minecraft s'est fermé (code 0).");
    ASSERT_FALSE(stored_snapshot(h.state).recent_servers.empty());
    // The mode's name was resolved to its server address, which is also what gets remembered.
    EXPECT_EQ(stored_snapshot(h.state).recent_servers[0].address, "lobby.brisel.example");
}

}  // namespace
}  // namespace daredove
