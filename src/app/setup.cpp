#include "app/setup.hpp"

#include <cstdlib>

#include "app/main_window.hpp"
#include "game/console/prefill.hpp"

namespace daredove {

void listen_game_exited(const AppHandle& app) {
    app.events().listen("game-exited", [](std::string_view) {
        // The presence subsystem resets its activity here once it exists.
    });
}

ShellResult<void> setup_app(const AppHandle& app) {
    auto console = std::make_unique<Console>();
    app.states().register_console(std::move(console));

    if (auto tray = app.shell().create_tray(build_tray_spec(app)); !tray) {
        return shell_fail(tray.error());
    }

    if (Window* window = app.shell().window(main_window_label)) {
        register_main_window_handler(app, *window, [] { return false; });
        if (!has_minimized_arg(app.arguments()) && !launched_by_startup_task()) {
            if (auto shown = window->show(); !shown) return shell_fail(shown.error());
        }
    }

    listen_game_exited(app);
    return {};
}

}  // namespace daredove
