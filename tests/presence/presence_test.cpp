/*
 * Drives a Presence against a fake Discord listening on a Unix socket and checks the frames that
 * arrive. Free functions change the stored activity and the enabled flag, and a worker carries out
 * the resulting socket work in the background. Tests therefore wait before they look: wait_frames
 * and wait_closed for what the fake has received, settle or wait_carried_out for what the worker
 * has finished. Frame counts include the handshake, so a new connection's first activity is its
 * second frame, at index 1.
 */
#include "presence/presence.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <functional>
#include <regex>

#include "fakes/fake_discord.hpp"
#include "fakes/scoped_env.hpp"
#include "fakes/temp_dir.hpp"
#include "presence/unix_discord_pipes.hpp"

namespace daredove {
namespace {

using testing::FakeDiscord;
using testing::frame_steps;
using testing::ScopedEnv;
using testing::TempDir;
using namespace std::chrono_literals;

// Fixed values that come back in the expected frames: the first string as client_id in the
// handshake, the two addresses as button links, play.test in the state text and 4242 as pid. A
// change here has to be repeated in those expectations.
PresenceIdentity test_identity() {
    return {"123456789012345678", "https://discord.test/invite", "https://site.test",
            "play.test", 4242};
}

// A presence that looks for Discord in its own runtime folder, with short socket limits.
struct PresenceFixture : ::testing::Test {
    // Declaration order matters. The folder must exist before the variable can name it, and both
    // must be in place before the presence looks for sockets; destruction runs the other way, so
    // the presence goes first.
    TempDir runtime;
    ScopedEnv xdg{"XDG_RUNTIME_DIR", runtime.path().string()};
    Presence presence{test_identity(), std::make_unique<UnixDiscordPipes>(200ms)};

    std::filesystem::path socket(int index) const {
        return runtime / ("discord-ipc-" + std::to_string(index));
    }
    // Waits until the worker has carried out everything handed over so far.
    void settle() { ASSERT_TRUE(presence.worker.wait_carried_out(5s)); }
};

// The nonce differs from frame to frame, so it is swapped for N before whole frames are compared
// as text. The pattern accepts just a lowercase version 4 UUID; a nonce of another shape stays in
// place and makes the comparison fail.
std::string without_nonce(std::string json) {
    return std::regex_replace(
        json, std::regex(R"("nonce":"[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")"),
        R"("nonce":"N")");
}

// Compared as text and not as parsed JSON, so the alphabetical order of the keys counts. A
// received frame has to pass through without_nonce first.
const char* const in_launcher_frame =
    R"({"args":{"activity":{"assets":{"large_image":"logo","large_text":"Brisel Games"},)"
    R"("buttons":[{"label":"Rejoindre le Discord","url":"https://discord.test/invite"},)"
    R"({"label":"Site","url":"https://site.test"}],"details":"Dans le launcher",)"
    R"("state":"Prépare sa partie"},"pid":4242},"cmd":"SET_ACTIVITY","nonce":"N"})";

TEST_F(PresenceFixture, StartsWithTheHandshakeThenTheInLauncherActivity) {
    FakeDiscord discord(socket(0));
    presence_startup_task(presence, true);
    ASSERT_TRUE(discord.wait_frames(2));
    settle();

    const auto connections = discord.connections();
    ASSERT_EQ(connections.size(), 1u);
    const std::string handshake = R"({"client_id":"123456789012345678","v":1})";
    // The length 8 is given because the literal holds zero bytes, at which a plain C string would
    // end. The header is two little-endian 32-bit numbers: opcode 0 for the handshake, then 0x28 =
    // 40, the byte length of the JSON above (14 before the id, 18 for the id, 8 after it).
    const std::string header("\x00\x00\x00\x00\x28\x00\x00\x00", 8);
    EXPECT_EQ(connections[0].bytes.substr(0, 8 + handshake.size()), header + handshake);
    ASSERT_EQ(connections[0].frames.size(), 2u);
    EXPECT_EQ(connections[0].frames[1].opcode, 1u);
    EXPECT_EQ(without_nonce(connections[0].frames[1].json), in_launcher_frame);
    EXPECT_EQ(presence.worker.connected_as(), "123456789012345678");
    const std::lock_guard lock(presence.mutex);
    EXPECT_TRUE(presence.enabled);
}

TEST_F(PresenceFixture, InGameActivitiesCarryTheLaunchTime) {
    FakeDiscord discord(socket(0));
    set_presence_enabled(presence, true);  // Hidden: nothing sent, no connection
    settle();
    EXPECT_TRUE(discord.connections().empty());

    const auto launch = std::chrono::system_clock::time_point(1'700'000'000s);
    set_activity(presence, PresenceActivity::in_game(true, launch));
    ASSERT_TRUE(discord.wait_frames(2));
    set_activity(presence, PresenceActivity::in_game(false, launch));
    ASSERT_TRUE(discord.wait_frames(3));
    const auto frames = discord.connections().at(0).frames;
    const auto network = nlohmann::json::parse(frames[1].json)["args"]["activity"];
    EXPECT_EQ(network["details"], "Joue à Brisel Games");
    EXPECT_EQ(network["state"], "Sur play.test");
    // Compared as a whole object, so a further key beside start, such as an end time, would fail
    // here. The value is in seconds since 1970.
    EXPECT_EQ(network["timestamps"], nlohmann::json({{"start", 1'700'000'000}}));
    const auto other = nlohmann::json::parse(frames[2].json)["args"]["activity"];
    EXPECT_EQ(other["details"], "Joue à Minecraft");
    EXPECT_FALSE(other.contains("state"));
    EXPECT_EQ(other["timestamps"]["start"], 1'700'000'000);
    EXPECT_NE(nlohmann::json::parse(frames[1].json)["nonce"],
              nlohmann::json::parse(frames[2].json)["nonce"]);

    // A launch time before 1970 gives start 0 instead of a negative number: -5 s becomes 0.
    EXPECT_EQ(PresenceActivity::in_game(true, std::chrono::system_clock::time_point(-5s)).start, 0);
}

TEST_F(PresenceFixture, StoresTheActivityWhileDisabledAndShowsItWhenSwitchedOn) {
    FakeDiscord discord(socket(0));
    const auto launch = std::chrono::system_clock::time_point(1'000s);
    // Still disabled at this point, so the activity is kept and nothing is sent; switching on then
    // delivers it without a second set_activity.
    set_activity(presence, PresenceActivity::in_game(true, launch));
    EXPECT_TRUE(discord.connections().empty());
    set_presence_enabled(presence, true);
    ASSERT_TRUE(discord.wait_frames(2));
    const auto activity =
        nlohmann::json::parse(discord.connections()[0].frames[1].json)["args"]["activity"];
    EXPECT_EQ(activity["timestamps"]["start"], 1000);
}

TEST_F(PresenceFixture, UsesTheFirstPipeThatOpensAndTheSandboxedFolders) {
    // The one socket sits at index 3 in a sandbox folder, so the search succeeds just if it goes
    // beyond index 0 and beyond the plain runtime path.
    FakeDiscord discord(runtime / "app/com.discordapp.Discord/discord-ipc-3");
    set_activity(presence, PresenceActivity::in_daredove());
    set_presence_enabled(presence, true);
    ASSERT_TRUE(discord.wait_frames(2));
    settle();  // before the environment changes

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

    // Handling this activity, the worker finds the old connection gone, connects once more and
    // sends the frame there. The total becomes 4: handshake and activity on the first connection,
    // then handshake and the new activity on the second.
    set_activity(presence, PresenceActivity::in_game(true, std::chrono::system_clock::now()));
    ASSERT_TRUE(discord.wait_frames(4));
    const auto connections = discord.connections();
    ASSERT_EQ(connections.size(), 2u);
    ASSERT_EQ(connections[1].frames.size(), 2u);
    EXPECT_EQ(connections[1].frames[0].opcode, 0u);
    EXPECT_EQ(nlohmann::json::parse(connections[1].frames[1].json)["args"]["activity"]["details"],
              "Joue à Brisel Games");
    settle();
    EXPECT_TRUE(presence.worker.connected_as().has_value());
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
    settle();
    // The lost connection is forgotten while the setting stays on: enabled records the wish, not
    // the state of the socket.
    EXPECT_EQ(presence.worker.connected_as(), std::nullopt);
    const std::lock_guard lock(presence.mutex);
    EXPECT_TRUE(presence.enabled);
}

TEST_F(PresenceFixture, SwitchingOffClearsTheActivityThenClosesTheConnection) {
    FakeDiscord discord(socket(0));
    set_activity(presence, PresenceActivity::in_daredove());
    set_presence_enabled(presence, true);
    ASSERT_TRUE(discord.wait_frames(2));
    // Switching off adds two frames before the connection closes: a null activity with opcode 1,
    // then an empty object with opcode 2. With the handshake and the first activity that makes 4.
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
    settle();
    EXPECT_EQ(discord.connections().size(), 1u);
}

TEST_F(PresenceFixture, ABadHandshakeReplyFailsTheConnectionWithinTheSocketLimit) {
    for (const FakeDiscord::Reply reply : {FakeDiscord::Reply::Huge, FakeDiscord::Reply::Silent}) {
        FakeDiscord discord(socket(0), reply);
        set_activity(presence, PresenceActivity::in_daredove());
        set_presence_enabled(presence, true);
        settle();
        EXPECT_EQ(presence.worker.connected_as(), std::nullopt);
        ASSERT_TRUE(discord.wait_closed(0));
        EXPECT_EQ(discord.connections()[0].frames.size(), 1u);  // the handshake only
        // Puts the shared presence back to disabled, so that the next round's switch-on is a real
        // change and starts a new attempt against the new fake.
        set_presence_enabled(presence, false);
    }
}

// A limit that starts afresh with each read would not run out here, since bytes keep coming in
// time. The deadline has to span the whole exchange for the connection to fail.
TEST_F(PresenceFixture, AHandshakeReplyTrickledByteByByteFailsWithinOneExchangeLimit) {
    // Each byte comes well within the socket limit; the whole reply comes long after it.
    FakeDiscord discord(socket(0), FakeDiscord::Reply::Trickle);
    set_activity(presence, PresenceActivity::in_daredove());
    set_presence_enabled(presence, true);
    settle();
    EXPECT_EQ(presence.worker.connected_as(), std::nullopt);
    ASSERT_TRUE(discord.wait_closed(0));
    EXPECT_EQ(discord.connections()[0].frames.size(), 1u);  // the handshake only
}

TEST_F(PresenceFixture, GameExitedPutsTheLauncherActivityBack) {
    FakeDiscord discord(socket(0));
    set_presence_enabled(presence, true);
    set_activity(presence, PresenceActivity::in_game(true, std::chrono::system_clock::now()));
    ASSERT_TRUE(discord.wait_frames(2));
    on_game_exited(presence);
    ASSERT_TRUE(discord.wait_frames(3));
    EXPECT_EQ(without_nonce(discord.connections()[0].frames[2].json), in_launcher_frame);
}

TEST_F(PresenceFixture, GameExitedLeavesTheActivityWhileAnotherGameRuns) {
    FakeDiscord discord(socket(0));
    set_presence_enabled(presence, true);
    const PresenceActivity playing =
        PresenceActivity::in_game(true, std::chrono::system_clock::now());
    set_activity(presence, playing);
    ASSERT_TRUE(discord.wait_frames(2));
    // The callback answers whether another game still runs. With true the exit changes nothing: no
    // third frame is sent and the stored kind stays InGame.
    on_game_exited(presence, [] { return true; });
    settle();
    EXPECT_EQ(frame_steps(discord.connections().at(0)),
              (std::vector<std::string>{"handshake", "Joue à Brisel Games"}));
    const std::lock_guard lock(presence.mutex);
    EXPECT_EQ(presence.activity.kind, ActivityKind::InGame);
}

// While the handshake is held the worker is blocked, so the calls can just leave their work
// waiting. The startup task's activity already belongs to the connection being opened, which is
// why Dans le launcher comes first in each case.
TEST_F(PresenceFixture, CallsReturnWhileDiscordHoldsAnExchangeAndItsWorkFollowsInOrder) {
    const auto on_network = [](Presence& p) {
        set_activity(p, PresenceActivity::in_game(true, std::chrono::system_clock::now()));
    };
    const auto elsewhere = [](Presence& p) {
        set_activity(p, PresenceActivity::in_game(false, std::chrono::system_clock::now()));
    };
    const auto off = [](Presence& p) { set_presence_enabled(p, false); };
    const auto on = [](Presence& p) { set_presence_enabled(p, true); };
    const auto exited = [](Presence& p) { on_game_exited(p); };
    using Steps = std::vector<std::string>;
    struct Case {
        std::vector<std::function<void(Presence&)>> calls;  // made while the handshake is held
        std::vector<Steps> connections;                     // what Discord then receives
    };
    const Steps cleared = {"handshake", "Dans le launcher", "cleared", "close"};
    // Two traces. on_network, off, on: the waiting game activity is not sent on the first
    // connection, since off clears it, but it stays stored and is shown on the second. off,
    // elsewhere, on, exited: elsewhere is stored while disabled, and exited replaces it before the
    // second connection opens, so Joue à Minecraft is not seen.
    const std::vector<Case> cases = {
        {{on_network}, {{"handshake", "Dans le launcher", "Joue à Brisel Games"}}},
        // Activities that wait are replaced by the latest.
        {{on_network, elsewhere}, {{"handshake", "Dans le launcher", "Joue à Minecraft"}}},
        {{off}, {cleared}},
        {{off, on}, {cleared, {"handshake", "Dans le launcher"}}},
        {{on_network, off, on}, {cleared, {"handshake", "Joue à Brisel Games"}}},
        {{off, elsewhere, on, exited}, {cleared, {"handshake", "Dans le launcher"}}},
        {{on_network, off}, {cleared}},
    };
    for (std::size_t index = 0; index < cases.size(); ++index) {
        SCOPED_TRACE(index);
        // A limit far beyond the test: only the release ends the held exchange.
        Presence held{test_identity(), std::make_unique<UnixDiscordPipes>(60s)};
        FakeDiscord discord(socket(0), FakeDiscord::Reply::Held);
        presence_startup_task(held, true);
        ASSERT_TRUE(discord.wait_frames(1));
        for (const auto& call : cases[index].calls) call(held);
        EXPECT_TRUE(discord.holding());  // every call returned while Discord held the exchange

        discord.release();
        ASSERT_TRUE(held.worker.wait_carried_out(5s));
        // The worker being done does not mean the fake has read it all, so the total is awaited as
        // well. For off, on it is 4 + 2 = 6 frames.
        std::size_t frames = 0;
        for (const Steps& steps : cases[index].connections) frames += steps.size();
        ASSERT_TRUE(discord.wait_frames(frames));
        std::vector<Steps> received;
        for (const auto& connection : discord.connections()) {
            received.push_back(frame_steps(connection));
        }
        EXPECT_EQ(received, cases[index].connections);
    }
}

TEST_F(PresenceFixture, DroppedWhileDiscordHoldsAnExchangeItClosesWithinThePipeLimit) {
    FakeDiscord discord(socket(0), FakeDiscord::Reply::Held);
    {
        Presence dropped{test_identity(), std::make_unique<UnixDiscordPipes>(200ms)};
        presence_startup_task(dropped, true);
        ASSERT_TRUE(discord.wait_frames(1));
        // Waits behind the held handshake and is not yet sent when the presence is destroyed; the
        // check below shows that it is dropped.
        set_activity(dropped, PresenceActivity::in_game(true, std::chrono::system_clock::now()));
    }  // waits for the held exchange to fail at its limit, drops what still waits
    const auto connections = discord.connections();
    ASSERT_FALSE(connections.empty());
    // The number of attempts is left open; what counts is that each connection seen was closed
    // after nothing but a handshake.
    for (std::size_t index = 0; index < connections.size(); ++index) {
        ASSERT_TRUE(discord.wait_closed(index));
        EXPECT_EQ(frame_steps(discord.connections()[index]), std::vector<std::string>{"handshake"});
    }
}

TEST(PresenceWithoutDiscord, NothingOpensAndNothingFails) {
    // The same calls work without pipes: the worker finishes with no connection, and the activity
    // is stored all the same.
    Presence presence;  // no pipes at all
    set_presence_enabled(presence, true);
    set_activity(presence, PresenceActivity::in_daredove());
    ASSERT_TRUE(presence.worker.wait_carried_out(5s));
    EXPECT_EQ(presence.worker.connected_as(), std::nullopt);
    const std::lock_guard lock(presence.mutex);
    EXPECT_EQ(presence.activity.kind, ActivityKind::InDaredove);
}

}  // namespace
}  // namespace daredove
