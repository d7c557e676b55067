#include "presence/presence.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <regex>

#include "fakes/fake_discord.hpp"
#include "fakes/scoped_env.hpp"
#include "fakes/temp_dir.hpp"
#include "presence/unix_discord_pipes.hpp"
#include "shell/async_runtime.hpp"

namespace daredove {
namespace {

using testing::FakeDiscord;
using testing::ScopedEnv;
using testing::TempDir;
using namespace std::chrono_literals;

PresenceIdentity test_identity() {
    return {"123456789012345678", "https://discord.test/invite", "https://site.test",
            "play.test", 4242};
}

// A presence that looks for Discord in its own runtime folder, with short socket limits.
struct PresenceFixture : ::testing::Test {
    TempDir runtime;
    ScopedEnv xdg{"XDG_RUNTIME_DIR", runtime.path().string()};
    Presence presence{test_identity(), std::make_unique<UnixDiscordPipes>(200ms)};

    std::filesystem::path socket(int index) const {
        return runtime / ("discord-ipc-" + std::to_string(index));
    }
};

std::string without_nonce(std::string json) {
    return std::regex_replace(
        json, std::regex(R"("nonce":"[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")"),
        R"("nonce":"N")");
}

const char* const in_launcher_frame =
    R"({"args":{"activity":{"assets":{"large_image":"logo","large_text":"Brisel Games"},)"
    R"("buttons":[{"label":"Rejoindre le Discord","url":"https://discord.test/invite"},)"
    R"({"label":"Site","url":"https://site.test"}],"details":"Dans le launcher",)"
    R"("state":"Prépare sa partie"},"pid":4242},"cmd":"SET_ACTIVITY","nonce":"N"})";

TEST_F(PresenceFixture, StartsWithTheHandshakeThenTheInLauncherActivity) {
    FakeDiscord discord(socket(0));
    AsyncRuntime workers(1, 1);
    presence_startup_task(workers, presence, true);
    ASSERT_TRUE(discord.wait_frames(2));

    const auto connections = discord.connections();
    ASSERT_EQ(connections.size(), 1u);
    const std::string handshake = R"({"client_id":"123456789012345678","v":1})";
    const std::string header("\x00\x00\x00\x00\x28\x00\x00\x00", 8);
    EXPECT_EQ(connections[0].bytes.substr(0, 8 + handshake.size()), header + handshake);
    ASSERT_EQ(connections[0].frames.size(), 2u);
    EXPECT_EQ(connections[0].frames[1].opcode, 1u);
    EXPECT_EQ(without_nonce(connections[0].frames[1].json), in_launcher_frame);
    const std::lock_guard lock(presence.mutex);
    EXPECT_TRUE(presence.enabled);
    EXPECT_EQ(presence.client->application_id, "123456789012345678");
}

TEST_F(PresenceFixture, InGameActivitiesCarryTheLaunchTime) {
    FakeDiscord discord(socket(0));
    set_presence_enabled(presence, true);  // Hidden: nothing sent, no connection
    EXPECT_TRUE(discord.connections().empty());

    const auto launch = std::chrono::system_clock::time_point(1'700'000'000s);
    set_activity(presence, PresenceActivity::in_game(true, launch));
    set_activity(presence, PresenceActivity::in_game(false, launch));
    ASSERT_TRUE(discord.wait_frames(3));
    const auto frames = discord.connections().at(0).frames;
    const auto network = nlohmann::json::parse(frames[1].json)["args"]["activity"];
    EXPECT_EQ(network["details"], "Joue à Brisel Games");
    EXPECT_EQ(network["state"], "Sur play.test");
    EXPECT_EQ(network["timestamps"], nlohmann::json({{"start", 1'700'000'000}}));
    const auto other = nlohmann::json::parse(frames[2].json)["args"]["activity"];
    EXPECT_EQ(other["details"], "Joue à Minecraft");
    EXPECT_FALSE(other.contains("state"));
    EXPECT_EQ(other["timestamps"]["start"], 1'700'000'000);
    EXPECT_NE(nlohmann::json::parse(frames[1].json)["nonce"],
              nlohmann::json::parse(frames[2].json)["nonce"]);

    EXPECT_EQ(PresenceActivity::in_game(true, std::chrono::system_clock::time_point(-5s)).start, 0);
}

TEST_F(PresenceFixture, StoresTheActivityWhileDisabledAndShowsItWhenSwitchedOn) {
    FakeDiscord discord(socket(0));
    const auto launch = std::chrono::system_clock::time_point(1'000s);
    set_activity(presence, PresenceActivity::in_game(true, launch));
    EXPECT_TRUE(discord.connections().empty());
    set_presence_enabled(presence, true);
    ASSERT_TRUE(discord.wait_frames(2));
    const auto activity =
        nlohmann::json::parse(discord.connections()[0].frames[1].json)["args"]["activity"];
    EXPECT_EQ(activity["timestamps"]["start"], 1000);
}

TEST_F(PresenceFixture, UsesTheFirstPipeThatOpensAndTheSandboxedFolders) {
    FakeDiscord discord(runtime / "app/com.discordapp.Discord/discord-ipc-3");
    set_activity(presence, PresenceActivity::in_daredove());
    set_presence_enabled(presence, true);
    ASSERT_TRUE(discord.wait_frames(2));

    const auto candidates = UnixDiscordPipes::candidates(7);
    ASSERT_EQ(candidates.size(), 3u);
    EXPECT_EQ(candidates[0], runtime / "discord-ipc-7");
    EXPECT_EQ(candidates[1], runtime / "app/com.discordapp.Discord/discord-ipc-7");
    EXPECT_EQ(candidates[2], runtime / "snap.discord/discord-ipc-7");
    const ScopedEnv no_runtime("XDG_RUNTIME_DIR", std::nullopt);
    const ScopedEnv tmpdir("TMPDIR", std::nullopt);
    const ScopedEnv tmp("TMP", "/var/fake-tmp");
    EXPECT_EQ(UnixDiscordPipes::candidates(0)[0], "/var/fake-tmp/discord-ipc-0");
}

TEST_F(PresenceFixture, ARestartedDiscordGetsOneNewConnectionAndTheFrameAgain) {
    FakeDiscord discord(socket(0));
    set_activity(presence, PresenceActivity::in_daredove());
    set_presence_enabled(presence, true);
    ASSERT_TRUE(discord.wait_frames(2));
    discord.drop_connections();

    set_activity(presence, PresenceActivity::in_game(true, std::chrono::system_clock::now()));
    ASSERT_TRUE(discord.wait_frames(4));
    const auto connections = discord.connections();
    ASSERT_EQ(connections.size(), 2u);
    ASSERT_EQ(connections[1].frames.size(), 2u);
    EXPECT_EQ(connections[1].frames[0].opcode, 0u);
    EXPECT_EQ(nlohmann::json::parse(connections[1].frames[1].json)["args"]["activity"]["details"],
              "Joue à Brisel Games");
    const std::lock_guard lock(presence.mutex);
    EXPECT_NE(presence.client, nullptr);
}

TEST_F(PresenceFixture, ADiscordThatQuitLeavesNoConnection) {
    {
        FakeDiscord discord(socket(0));
        set_activity(presence, PresenceActivity::in_daredove());
        set_presence_enabled(presence, true);
        ASSERT_TRUE(discord.wait_frames(2));
        discord.drop_connections();
    }
    set_activity(presence, PresenceActivity::in_game(false, std::chrono::system_clock::now()));
    const std::lock_guard lock(presence.mutex);
    EXPECT_EQ(presence.client, nullptr);
    EXPECT_TRUE(presence.enabled);
}

TEST_F(PresenceFixture, SwitchingOffClearsTheActivityThenClosesTheConnection) {
    FakeDiscord discord(socket(0));
    set_activity(presence, PresenceActivity::in_daredove());
    set_presence_enabled(presence, true);
    set_presence_enabled(presence, false);
    ASSERT_TRUE(discord.wait_closed(0));
    const auto frames = discord.connections()[0].frames;
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[2].opcode, 1u);
    EXPECT_EQ(without_nonce(frames[2].json),
              R"({"args":{"activity":null,"pid":4242},"cmd":"SET_ACTIVITY","nonce":"N"})");
    EXPECT_EQ(frames[3].opcode, 2u);
    EXPECT_EQ(frames[3].json, "{}");

    set_presence_enabled(presence, false);  // not connected: nothing sent
    set_activity(presence, PresenceActivity::in_daredove());
    EXPECT_EQ(discord.connections().size(), 1u);
}

TEST_F(PresenceFixture, ABadHandshakeReplyFailsTheConnectionWithinTheSocketLimit) {
    for (const FakeDiscord::Reply reply : {FakeDiscord::Reply::Huge, FakeDiscord::Reply::Silent}) {
        FakeDiscord discord(socket(0), reply);
        const auto started = std::chrono::steady_clock::now();
        set_activity(presence, PresenceActivity::in_daredove());
        set_presence_enabled(presence, true);
        EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
        {
            const std::lock_guard lock(presence.mutex);
            EXPECT_EQ(presence.client, nullptr);
        }
        ASSERT_TRUE(discord.wait_closed(0));
        EXPECT_EQ(discord.connections()[0].frames.size(), 1u);  // the handshake only
        set_presence_enabled(presence, false);
    }
}

TEST_F(PresenceFixture, AHandshakeReplyTrickledByteByByteFailsWithinOneExchangeLimit) {
    // Each byte comes well within the socket limit; the whole reply comes long after it.
    FakeDiscord discord(socket(0), FakeDiscord::Reply::Trickle);
    set_activity(presence, PresenceActivity::in_daredove());
    set_presence_enabled(presence, true);
    {
        const std::lock_guard lock(presence.mutex);
        EXPECT_EQ(presence.client, nullptr);
    }
    ASSERT_TRUE(discord.wait_closed(0));
    EXPECT_EQ(discord.connections()[0].frames.size(), 1u);  // the handshake only
}

TEST_F(PresenceFixture, GameExitedPutsTheLauncherActivityBack) {
    FakeDiscord discord(socket(0));
    set_presence_enabled(presence, true);
    set_activity(presence, PresenceActivity::in_game(true, std::chrono::system_clock::now()));
    AsyncRuntime workers(1, 1);
    on_game_exited(workers, presence);
    ASSERT_TRUE(discord.wait_frames(3));
    EXPECT_EQ(without_nonce(discord.connections()[0].frames[2].json), in_launcher_frame);
}

TEST_F(PresenceFixture, GameExitedLeavesTheActivityWhileAnotherGameRuns) {
    FakeDiscord discord(socket(0));
    set_presence_enabled(presence, true);
    const PresenceActivity playing =
        PresenceActivity::in_game(true, std::chrono::system_clock::now());
    set_activity(presence, playing);
    {
        AsyncRuntime workers(1, 1);
        on_game_exited(workers, presence, [] { return true; });
    }  // the task has run
    const std::lock_guard lock(presence.mutex);
    EXPECT_EQ(presence.activity.kind, ActivityKind::InGame);
}

TEST(PresenceWithoutDiscord, NothingOpensAndNothingFails) {
    Presence presence;  // no pipes at all
    set_presence_enabled(presence, true);
    set_activity(presence, PresenceActivity::in_daredove());
    const std::lock_guard lock(presence.mutex);
    EXPECT_EQ(presence.client, nullptr);
    EXPECT_EQ(presence.activity.kind, ActivityKind::InDaredove);
}

}  // namespace
}  // namespace daredove
