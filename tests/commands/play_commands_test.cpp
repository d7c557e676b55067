// `play` through the dispatcher, with the scripted fake game as the runtime's Java program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <vector>

#include "app/setup.hpp"
#include "auth/auth_services.hpp"
#include "auth/vault.hpp"
#include "commands/invoke_handler.hpp"
#include "crypto/base64.hpp"
#include "fakes/black_hole.hpp"
#include "fakes/fake_auth_services.hpp"
#include "fakes/fake_discord.hpp"
#include "fakes/launch_harness.hpp"
#include "fakes/memory_secret_store.hpp"
#include "fakes/skin_png.hpp"
#include "fakes/pending_answer.hpp"
#include "presence/unix_discord_pipes.hpp"
#include "shell/bridge.hpp"
#include "fakes/fake_shell.hpp"

namespace daredove {
namespace {

using Json = nlohmann::json;
using testing::FakeDiscord;
using testing::frame_steps;
using testing::PendingAnswer;

class NoAutostart final : public StartWithSystem {
  public:
    std::expected<void, std::string> enable() override { return {}; }
    std::expected<void, std::string> disable() override { return {}; }
};

class PlayCommand : public ::testing::Test {
  protected:
    PlayCommand()
        : world(testing::file_bytes(DAREDOVE_FAKE_JAVA)),
          home_variable("HOME", world.home.path().string()),
          script_variable("DAREDOVE_FAKE_GAME_SCRIPT", (world.home / "script.txt").string()),
          runtime(2, 1),
          handle(shell, runtime, states, context, arguments),
          bridge(shell, permissions, {"Brisel Daredove", "0.3.0", "zo.dedidozoded.azoderar"}) {
        world.publish();
        std::ofstream(world.home / "script.txt") << "exit 0\n";
        services.endpoints = world.endpoints();
        LiveStore& state =
            states.register_live_store(std::make_unique<LiveStore>(world.paths.root));
        {
            auto store = state.lock();
            store->recent_servers = {{"mc.joined.example", "Joined"}};
        }
        states.register_console(std::make_unique<Console>());
        bridge.set_dispatch(
            [this](CommandCall& call) { return invoke_handler(services, handle, call); });
        shell.events().listen("game-exited", [this](std::string_view payload) {
            exits.emitter()("game-exited", payload);
        });
    }
    // Every play answered with a success started a game, also one that a slip let through or
    // that a test left once an assertion failed: each has ended before the members it uses go.
    ~PlayCommand() override {
        const auto launched =
            std::ranges::count_if(plays, [](const auto& answer) { return answer->ok(); });
        EXPECT_TRUE(exits.wait_for("game-exited", static_cast<std::size_t>(launched)));
    }

    std::shared_ptr<PendingAnswer> call(const std::string& command, const Json& args) {
        auto answer = std::make_shared<PendingAnswer>();
        bridge.handle_message(Json{{"cmd", command}, {"args", args}}.dump(),
                              {"main", "main", true}, answer->sink());
        return answer;
    }
    std::shared_ptr<PendingAnswer> play(const Json& args) {
        return plays.emplace_back(call("play", args));
    }
    void sign_in() {
        states.current().replace(Session{{"0123abcd-4567-89ef-0123-456789abcdef", "Steve", {}, {}},
                                         "tok-SECRET-42", 0});
    }
    void set_on_launch(std::string on_launch, bool keep_in_tray) {
        auto store = states.live_store_expect().lock();
        store->settings.on_launch = std::move(on_launch);
        store->settings.keep_in_tray = keep_in_tray;
    }
    PresenceActivity activity() {
        const std::lock_guard lock(states.presence().mutex);
        return states.presence().activity;
    }

    testing::LaunchWorld world;
    testing::ScopedEnv home_variable;
    testing::ScopedEnv script_variable;
    FakeShell shell;
    AsyncRuntime runtime;
    // Discord is looked for here; the tests that want one start a fake. A limit far beyond the
    // tests: only the fake ends an exchange it holds.
    testing::TempDir discord_folder;
    testing::ScopedEnv runtime_folder{"XDG_RUNTIME_DIR", discord_folder.path().string()};
    ManagedStates states{{"123456789012345678", "https://discord.test/invite", "https://site.test",
                          "play.test", 4242},
                         std::make_unique<UnixDiscordPipes>(std::chrono::seconds(60))};
    AppContext context;
    std::vector<std::string> arguments = {"brisel-daredove"};
    AppHandle handle;
    PermissionTable permissions = PermissionTable::main_window();
    Bridge bridge;
    NoAutostart autostart;
    NoPackageIdentity identity;
    SwitchesInSaveOrder turns;
    CommandServices services{
        autostart, identity, nullptr, turns, [] { return std::chrono::system_clock::now(); }, {}};
    testing::EventRecorder exits;
    std::vector<std::shared_ptr<PendingAnswer>> plays;
};

TEST_F(PlayCommand, RefusedWithoutSessionOrForAnUnknownServer) {
    EXPECT_EQ(play({{"mode", nullptr}, {"server", "mc.joined.example"}})->error(),
              "Aucun compte connecté.");
    sign_in();
    for (const char* server : {"MC.JOINED.EXAMPLE", "mc.joined.example ", "other.example"}) {
        EXPECT_EQ(play({{"mode", "lobby"}, {"server", server}})->error(),
                  "Ce serveur ne fait pas partie de ceux que tu as déjà rejoints.")
            << server;
    }
    EXPECT_EQ(play({{"mode", "survie"}, {"server", nullptr}})->error(),
              "Ce mode ne se rejoint pas directement : passe par le Lobby.");
    EXPECT_TRUE(world.server.requests().empty());  // nothing installed
    EXPECT_EQ(activity().kind, ActivityKind::Hidden);
}

TEST_F(PlayCommand, AGivenServerIsJoinedAndQuitClosesTheLauncher) {
    sign_in();
    set_on_launch("quit", false);
    const auto answer = play({{"mode", "lobby"}, {"server", "mc.joined.example"}});
    ASSERT_TRUE(answer->ok()) << answer->error();
    EXPECT_EQ(answer->json(), "null");
    EXPECT_EQ(activity().kind, ActivityKind::InGame);
    EXPECT_FALSE(activity().on_network);
    shell.run_pending();
    EXPECT_EQ(shell.exit_code, 0);
    EXPECT_FALSE(shell.main_window->minimized);
}

TEST_F(PlayCommand, TheMainServerWithMinimizeOrTheTray) {
    sign_in();
    set_on_launch("minimize", true);
    ASSERT_TRUE(play(Json::object())->ok());
    EXPECT_TRUE(activity().on_network);
    shell.run_pending();
    EXPECT_TRUE(shell.main_window->minimized);
    EXPECT_FALSE(shell.exit_code.has_value());

    set_on_launch("quit", true);
    ASSERT_TRUE(exits.wait_for("game-exited", 1));
    ASSERT_TRUE(play({{"mode", nullptr}})->ok());
    shell.run_pending();
    EXPECT_FALSE(shell.main_window->visible);
    EXPECT_FALSE(shell.exit_code.has_value());
}

TEST_F(PlayCommand, AnswersWhileDiscordHoldsAnExchangeAndTheActivitiesFollowInOrder) {
    FakeDiscord discord(discord_folder / "discord-ipc-0", FakeDiscord::Reply::Held);
    // The game runs until `go` exists; made at the latest when the test ends, also on a failure.
    struct Go {
        std::filesystem::path path;
        void now() const { std::ofstream(path).close(); }
        ~Go() { now(); }
    } const go{world.home / "go"};
    std::ofstream(world.home / "script.txt") << "wait-for " << go.path.string() << "\nexit 0\n";
    listen_game_exited(handle);
    presence_startup_task(states.presence(), true);
    ASSERT_TRUE(discord.wait_frames(1));  // the handshake; Discord holds its reply back
    sign_in();

    const auto answer = play(Json::object());
    ASSERT_TRUE(answer->wait());
    ASSERT_TRUE(answer->ok()) << answer->error();
    EXPECT_TRUE(discord.holding());  // the game runs without waiting on Discord

    discord.release();
    ASSERT_TRUE(discord.wait_frames(3));
    go.now();
    ASSERT_TRUE(exits.wait_for("game-exited", 1));
    ASSERT_TRUE(discord.wait_frames(4));
    EXPECT_EQ(frame_steps(discord.connections().at(0)),
              (std::vector<std::string>{"handshake", "Dans le launcher", "Joue à Brisel Games",
                                        "Dans le launcher"}));
}

// What the fake game was started with, argument by argument.
std::vector<std::string> recorded_arguments(const std::filesystem::path& file) {
    std::vector<std::string> recorded;
    const std::string bytes = testing::file_bytes(file);
    for (std::size_t start = 0; start < bytes.size();) {
        const std::size_t end = bytes.find('\0', start);
        recorded.push_back(bytes.substr(start, end - start));
        start = end == std::string::npos ? bytes.size() : end + 1;
    }
    return recorded;
}

// The account services of `auth` for the launcher, the rest left to the game's fakes.
void point_at_auth_fakes(Endpoints& endpoints, const Endpoints& fakes) {
    endpoints.microsoft_login = fakes.microsoft_login;
    endpoints.xbox_user_auth = fakes.xbox_user_auth;
    endpoints.xsts_auth = fakes.xsts_auth;
    endpoints.minecraft_services = fakes.minecraft_services;
    endpoints.microsoft_client_id = fakes.microsoft_client_id;
}

// The account services' fakes and a vault, given to the commands.
struct AuthWorld {
    explicit AuthWorld(CommandServices& services) {
        services.vault = &vault;
        point_at_auth_fakes(services.endpoints, auth.endpoints());
    }
    testing::FakeAuthServices auth;
    testing::MemorySecretStore secrets;
    Vault vault{secrets};
};

// The token the fake game was given.
std::string given_access_token(const std::filesystem::path& file) {
    const auto given = recorded_arguments(file);
    const auto token = std::find(given.begin(), given.end(), "--accessToken");
    if (token == given.end() || token + 1 == given.end()) return "";
    return *(token + 1);
}

// A token that ends within the hour is renewed before the game starts, which gets the new
// one; for a token that has ended, a renewal that fails answers its text and starts nothing.
TEST_F(PlayCommand, ATokenAboutToEndIsRenewedFirst) {
    AuthWorld accounts(services);
    auto& [auth, secrets, vault] = accounts;
    const std::string uuid = testing::kFakeProfileUuid;
    states.current().replace(
        Session{{uuid, "Brisel", {}, {}}, "old-token", unix_now_seconds() - 60});

    EXPECT_EQ(play(Json::object())->error(), "Ce compte doit se reconnecter.");
    ASSERT_TRUE(vault.write_vault_secret(refresh_entry_name(uuid), "stored-refresh"));
    EXPECT_EQ(play(Json::object())->error(),
              "Microsoft a refusé la connexion : la connexion de ce compte n'est plus valable. "
              "Reconnecte-toi à ce compte avec « Ajouter un compte ».");
    EXPECT_TRUE(world.server.requests().empty());  // nothing installed
    EXPECT_EQ(states.current().snapshot()->minecraft_token, "old-token");

    auth.microsoft.accept_refresh_token("stored-refresh");
    states.current().replace(
        Session{{uuid, "Brisel", {}, {}}, "old-token", unix_now_seconds() + 600});
    std::ofstream(world.home / "script.txt") << "record " << (world.home / "args").string()
                                             << "\nexit 0\n";
    const auto answer = play(Json::object());
    ASSERT_TRUE(answer->ok()) << answer->error();
    ASSERT_TRUE(exits.wait_for("game-exited", 1));
    EXPECT_EQ(given_access_token(world.home / "args"), "mc-access-token");
    EXPECT_EQ(states.current().snapshot()->minecraft_token, "mc-access-token");
}

// With half an hour left, a renewal that fails in any way (the token endpoint closing the
// connection, refusing it, unavailable, rate-limited, refusing the grant, an answer that is no
// JSON; no refresh token at all) starts the game with the token in hand.
TEST_F(PlayCommand, AGoodTokenPlaysThroughAFailingRenewal) {
    AuthWorld accounts(services);
    auto& [auth, secrets, vault] = accounts;
    const std::string uuid = testing::kFakeProfileUuid;
    ASSERT_TRUE(vault.write_vault_secret(refresh_entry_name(uuid), "stored-refresh"));
    auth.microsoft.accept_refresh_token("stored-refresh");
    testing::ClosingListener closing;
    testing::RefusingPort refusing;
    struct Fault {
        const char* name;
        std::string microsoft_login;  // empty: the fake's
        std::optional<testing::FakeReply> reply;
    };
    const Fault faults[] = {
        {"closing", "http://" + closing.address(), {}},
        {"refusing", "http://" + refusing.address(), {}},
        {"503", "", testing::FakeReply{503, "Service Unavailable", "text/plain"}},
        {"429", "", testing::FakeReply{429, ""}},
        {"invalid_grant", "",
         testing::FakeReply{400, R"({"error":"invalid_grant","error_description":"AADSTS70000"})"}},
        {"not JSON", "", testing::FakeReply{200, "<html>", "text/html"}},
        {"no refresh token", "", {}},
    };
    std::ofstream(world.home / "script.txt") << "record " << (world.home / "args").string()
                                             << "\nexit 0\n";
    std::size_t started = 0;
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        point_at_auth_fakes(services.endpoints, auth.endpoints());
        if (!fault.microsoft_login.empty()) services.endpoints.microsoft_login = fault.microsoft_login;
        if (fault.reply) auth.microsoft.token_reply.set(*fault.reply);
        if (std::string_view(fault.name) == "no refresh token") {
            ASSERT_TRUE(vault.delete_vault_secret(refresh_entry_name(uuid)));
        }
        states.current().replace(
            Session{{uuid, "Brisel", {}, {}}, "current-token", unix_now_seconds() + 1800});
        std::filesystem::remove(world.home / "args");

        const auto answer = play(Json::object());
        ASSERT_TRUE(answer->ok()) << answer->error();
        ++started;
        ASSERT_TRUE(exits.wait_for("game-exited", started));
        EXPECT_EQ(given_access_token(world.home / "args"), "current-token");
        EXPECT_EQ(states.current().snapshot()->minecraft_token, "current-token");
        auth.microsoft.token_reply.clear();
    }

    // An ended token is still refused when the renewal fails.
    states.current().replace(
        Session{{uuid, "Brisel", {}, {}}, "current-token", unix_now_seconds() - 1});
    EXPECT_EQ(play(Json::object())->error(), "Ce compte doit se reconnecter.");
}

// The skin change sends the Minecraft token too: an ended one is renewed first, and the
// upload carries the new one; without a refresh token it is refused before anything is sent.
TEST_F(PlayCommand, TheSkinChangeRenewsAnEndedTokenFirst) {
    AuthWorld accounts(services);
    auto& [auth, secrets, vault] = accounts;
    const std::string uuid = testing::kFakeProfileUuid;
    const std::string png = testing::skin_png_bytes();
    const Json args = {{"texture", "data:image/png;base64," + base64_encode(png)},
                       {"model", "slim"},
                       {"cape", nullptr}};
    states.current().replace(
        Session{{uuid, "Brisel", {}, {}}, "ended-token", unix_now_seconds() - 60});

    EXPECT_EQ(call("apply_skin", args)->error(), "Ce compte doit se reconnecter.");
    EXPECT_TRUE(auth.minecraft.skin_uploads().empty());

    ASSERT_TRUE(vault.write_vault_secret(refresh_entry_name(uuid), "stored-refresh"));
    auth.microsoft.accept_refresh_token("stored-refresh");
    const auto answer = call("apply_skin", args);
    ASSERT_TRUE(answer->ok()) << answer->error();
    ASSERT_EQ(auth.minecraft.skin_uploads().size(), 1u);
    EXPECT_EQ(auth.minecraft.skin_uploads()[0].get_header_value("Authorization"),
              "Bearer mc-access-token");
    EXPECT_EQ(states.current().snapshot()->minecraft_token, "mc-access-token");
}

// The settings command shares this fixture's dispatcher and store.
TEST_F(PlayCommand, SaveSettingsAnswersWhileDiscordHoldsAnExchange) {
    FakeDiscord discord(discord_folder / "discord-ipc-0", FakeDiscord::Reply::Held);
    presence_startup_task(states.presence(), true);
    ASSERT_TRUE(discord.wait_frames(1));

    // Presence switched off, then a save that changes only keepInTray, then switched on again.
    for (const Json& settings : {Json{{"discordPresence", false}},
                                 Json{{"discordPresence", false}, {"keepInTray", false}},
                                 Json{{"discordPresence", true}, {"keepInTray", false}}}) {
        const auto answer = call("save_settings", {{"settings", settings}});
        ASSERT_TRUE(answer->wait()) << settings;
        EXPECT_EQ(answer->json(), "null");
    }
    EXPECT_TRUE(discord.holding());

    discord.release();
    ASSERT_TRUE(discord.wait_frames(6));
    const auto connections = discord.connections();
    ASSERT_EQ(connections.size(), 2u);
    EXPECT_EQ(frame_steps(connections[0]), (std::vector<std::string>{
                                               "handshake", "Dans le launcher", "cleared", "close"}));
    EXPECT_EQ(frame_steps(connections[1]),
              (std::vector<std::string>{"handshake", "Dans le launcher"}));
}

}  // namespace
}  // namespace daredove
