/*
 * Connects the update commands to the running application. Each command gathers its inputs from
 * the application handle, passes them by reference to the matching answer function, and settles
 * the call with the result. All of this happens within the one call, so the locals those
 * references point to live long enough.
 */
#include "update/update_commands.hpp"

#include <cstdlib>

#include "game/console/console.hpp"
#include "lib/paths.hpp"
#include "update/self_update.hpp"

namespace daredove {

namespace {

UpdaterSettings settings_of(const AppHandle& app) {
    const UpdaterConfig& config = app.context().updater;
    return updater_settings(config.endpoints, config.pubkey, app.arguments());
}

// A success carries JSON text and resolves the call; a failure carries the player's sentence and
// rejects it.
void answer(CallAnswerer& answerer, const CommandAnswer& result) {
    if (result) {
        answerer.resolve(*result);
    } else {
        answerer.reject(result.error());
    }
}

std::optional<std::filesystem::path> cache_root() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    const std::optional<std::string_view> cache_home =
        xdg ? std::optional<std::string_view>(xdg) : std::nullopt;
    // An unset, empty or relative value is ignored and the home folder is used instead, so the
    // cache never depends on the working directory through this variable.
    if (cache_home && cache_home->starts_with('/')) return installer_cache_root(cache_home, {});
    auto home = home_folder();
    if (!home) return std::nullopt;
    return installer_cache_root(std::nullopt, *home);
}

}  // namespace

bool game_is_running(const AppHandle& app) {
    return console_running_games(app.states().console_state_expect()) > 0;
}

void check_update_command(const AppHandle& app, const PackageIdentity& identity,
                          CallAnswerer& answerer) {
    const UpdaterSettings settings = settings_of(app);
    answer(answerer,
           check_update_answer({settings, identity.is_packaged(), app.states().pending()}));
}

void install_update_command(const AppHandle& app, const PackageIdentity& identity,
                            InstallerStarter& starter, CallAnswerer& answerer) {
    const bool running = game_is_running(app);
    // Without a usable cache variable or a home folder, the install goes on with an empty path.
    const std::filesystem::path cache = cache_root().value_or(std::filesystem::path());
    ShellExiter exiter(app.shell());
    answer(answerer, install_update_answer(
                         {running, identity.is_packaged(), app.states().pending(),
                          [&app](std::string_view payload) { app.emit("update-progress", payload); },
                          cache, starter, exiter}));
}

}  // namespace daredove
