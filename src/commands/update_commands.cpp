#include "commands/update_commands.hpp"

#include <cstdlib>

#include "game/console/console.hpp"
#include "lib/paths.hpp"
#include "update/self_update.hpp"

namespace daredove {

namespace {

CommandReply reply_of(const CommandAnswer& answer) {
    return answer ? CommandReply::answer(*answer) : CommandReply::error_text(answer.error());
}

// "$XDG_CACHE_HOME/brisel-daredove", else under the home folder; empty when neither is known,
// which the install step refuses.
std::filesystem::path cache_root() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg != nullptr && xdg[0] == '/') return installer_cache_root(xdg, {});
    auto home = home_folder();
    return home ? installer_cache_root(std::nullopt, *home) : std::filesystem::path();
}

}  // namespace

bool game_is_running(Console& console) { return console_running_games(console) > 0; }

CommandReply check_update_command(const CommandContext& context) {
    const UpdaterConfig& config = context.app.context().updater;
    const UpdaterSettings settings =
        updater_settings(config.endpoints, config.pubkey, context.app.arguments());
    return reply_of(check_update_answer(
        {settings, context.services.package_identity.is_packaged(), context.pending()}));
}

CommandReply install_update_command(const CommandContext& context) {
    const bool running = game_is_running(context.console());
    const std::filesystem::path cache = cache_root();
    SpawnInstallerStarter starter;
    ShellExiter exiter(context.app.shell());
    const AppHandle& app = context.app;
    return reply_of(install_update_answer(
        {running, context.services.package_identity.is_packaged(), context.pending(),
         [&app](std::string_view payload) { app.emit("update-progress", payload); }, cache,
         starter, exiter}));
}

}  // namespace daredove
