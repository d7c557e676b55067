#include "app/setup.hpp"

#include <cstdlib>

#include "app/main_window.hpp"
#include "game/console/prefill.hpp"
#include "lib/paths.hpp"
#include "presence/presence.hpp"
#include "store/live_store.hpp"
#include "store/store_file_io.hpp"
#include "update/installer.hpp"

namespace daredove {

void listen_game_exited(const AppHandle& app) {
    app.events().listen("game-exited", [app](std::string_view) {
        // The first of two games to end leaves the other one's activity showing.
        on_game_exited(app.states().presence(), [app] {
            Console* console = app.states().console_state();
            return console != nullptr && console_is_running(*console);
        });
    });
}

ShellResult<void> setup_app(const AppHandle& app) {
    auto paths = daredove_paths();
    if (!paths) return shell_fail(paths.error().message());

    auto state = std::make_unique<LiveStore>(paths->root,
                                             load_store(paths->root / "daredove.json"));
    if (auto server = read_quick_play_entry(paths->quick_play_file)) {
        auto store = state->lock();
        // A failed save is dropped: the change stays in memory for the next save. The main
        // thread does not wait for the disk.
        if (push_recent_server(*store, *server)) store.save_then([](const Result<void>&) {});
    }
    const bool discord_presence =
        stored_snapshot(*state).settings.discord_presence;
    LiveStore& registered = app.states().register_live_store(std::move(state));

    auto console = std::make_unique<Console>();
    prefill_console(*console, paths->game_output_log);
    app.states().register_console(std::move(console));

    auto closed_without_tray = std::make_shared<ClosedWithoutTray>();
    if (auto tray = app.shell().create_tray(build_tray_spec(app, closed_without_tray)); !tray) {
        return shell_fail(tray.error());
    }

    if (Window* window = app.shell().window(main_window_label)) {
        register_main_window_handler(app, *window, [&registered] {
            return stored_snapshot(registered).settings.keep_in_tray;
        }, closed_without_tray);
        if (!has_minimized_arg(app.arguments()) && !launched_by_startup_task()) {
            if (auto shown = window->show(); !shown) return shell_fail(shown.error());
        }
    }

    listen_game_exited(app);
    presence_startup_task(app.states().presence(), discord_presence);
    // Installers of earlier updates, run or cut off, can take hundreds of MiB each.
    app.runtime().spawn_blocking([] { sweep_installer_folders(installer_cache_root_of_user()); });
    return {};
}

}  // namespace daredove
