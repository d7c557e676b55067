/*
 * Carries a play call from the page to a running game in two stages. The first checks the session
 * and the target and refuses at once what cannot start; it also copies what the launch needs. The
 * second is a job in the launches queue, run on the network runtime when its turn comes, which
 * starts the game, passes window work to the main thread and settles the answer. Since the copies
 * are made before the wait, settings changed while a launch is queued do not affect it.
 */
#include "commands/play_commands.hpp"

#include <algorithm>
#include <cstdio>

#include "auth/account_operations.hpp"
#include "commands/account_commands.hpp"
#include "game/launch/play_game.hpp"
#include "json/answer_writer.hpp"
#include "presence/presence.hpp"

namespace daredove {

namespace {

// What `onLaunch` asks of the main window once the game runs. Main thread.
void apply_on_launch(const AppHandle& app, const std::string& on_launch, bool keep_in_tray) {
    // The window may be gone by the time this runs, and then there is nothing to do, not even for
    // "quit". Any other value of on_launch leaves the window alone.
    Window* window = app.shell().window("main");
    if (window == nullptr) return;
    if (on_launch == "minimize") {
        (void)window->minimize();
    } else if (on_launch == "quit") {
        if (keep_in_tray) {
            (void)window->hide();
        } else {
            (void)app.shell().request_exit(0);
        }
    }
}

// Without a server the chosen mode is the target. With one, the address must equal a stored one
// exactly: a different case or a trailing space makes it unknown and the launch is refused.
Result<LaunchTarget> launch_target_of(const Stored& stored, const PlayArgs& args) {
    if (!args.server) return LaunchTarget(launch_target::Mode{args.mode});
    const auto& recent = stored.recent_servers;
    const bool known = std::any_of(recent.begin(), recent.end(), [&](const RecentServer& server) {
        return server.address == *args.server;
    });
    if (!known) return fail(DaredoveError::unknown_server());
    return LaunchTarget(launch_target::Server{*args.server});
}

// The current session, renewed first when its token is about to end (a launcher left open for
// a day would start the game with a dead one). A program without a vault cannot renew.
std::expected<std::optional<Session>, std::string> session_to_play(const CommandContext& context) {
    // The result has two levels: an error means the renewal failed, while an empty optional means
    // nobody is signed in. play_command answers them differently.
    if (!has_vault(context.services)) return context.current().snapshot();
    return session_for_play(auth_services(context), context.current());
}

}  // namespace

void play_command(const CommandContext& context, PlayArgs args, LaterAnswer answer) {
    const auto renewed = session_to_play(context);
    // This error is bare text, so it is quoted as a JSON string; the DaredoveError refusals below
    // go through error_to_string.
    if (!renewed) return answer->reject_json(json_string(renewed.error()));
    const std::optional<Session>& session = *renewed;
    if (!session) return answer->reject_json(error_to_string(DaredoveError::not_signed_in()));
    const Stored stored = stored_snapshot(context.state());
    Result<LaunchTarget> target = launch_target_of(stored, args);
    if (!target) return answer->reject_json(error_to_string(target.error()));

    const LaunchRequest request = build_launch_request(stored, std::move(*target));
    const LaunchPlayer player{session->profile.name, session->profile.uuid,
                              std::string(session->minecraft_token.view())};
    const bool on_network = !args.server.has_value();
    const AppHandle app = context.app;
    // Captured by reference in the queued job, unlike app, which is copied: the services must
    // outlive each launch still waiting.
    const CommandServices& services = context.services;
    GameLaunches& launches = app.states().launches();
    auto post = [app](std::function<void()> job) { app.runtime().spawn_network(std::move(job)); };

    launches.queue.submit(post, [app, &services, &launches, request, player, on_network,
                                 on_launch = stored.settings.on_launch,
                                 keep_in_tray = stored.settings.keep_in_tray, answer] {
        LaunchServices launch{services.endpoints,
                              app.states().console_state_expect(),
                              app.states().live_store_expect(),
                              [app](std::string_view event, std::string_view payload) {
                                  app.emit(event, payload);
                              },
                              launches.starter,
                              app.runtime().executor()};
        // Set before play_game, which takes the launch services and calls back through them;
        // on_network is true when no server was named.
        launch.game_started = [app, on_network] {
            set_activity(app.states().presence(),
                         PresenceActivity::in_game(on_network, std::chrono::system_clock::now()));
        };
        const Result<void> launched = play_game(launch, player, request);
        if (!launched) {
            std::fprintf(stderr, "[game] échec du lancement : %s\n",
                         launched.error().message().c_str());
            return answer->reject_json(error_to_string(launched.error()));
        }
        std::fprintf(stderr, "[game] Minecraft lancé\n");
        // This job runs off the main thread, and the window may only be touched there. A failed
        // launch has already returned, so it never minimises, hides or closes the launcher.
        app.shell().run_on_main(
            [app, on_launch, keep_in_tray] { apply_on_launch(app, on_launch, keep_in_tray); });
        answer->resolve("null");
    });
}

}  // namespace daredove
