/*
 * Gathers the inputs of the update check and the installation from the command context and turns
 * their answers into replies. Both commands pass the same pending-update state and the same
 * installer cache root, which is how an installation can follow an earlier check.
 */
#include "commands/update_commands.hpp"

#include "game/console/console.hpp"
#include "update/self_update.hpp"

namespace daredove {

namespace {

CommandReply reply_of(const CommandAnswer& answer) {
    return answer ? CommandReply::answer(*answer) : CommandReply::error_text(answer.error());
}

}  // namespace

bool game_is_running(Console& console) { return console_running_games(console) > 0; }

CommandReply check_update_command(const CommandContext& context) {
    const UpdaterConfig& config = context.app.context().updater;
    const UpdaterSettings settings =
        updater_settings(config.endpoints, config.pubkey, context.app.arguments());
    return reply_of(check_update_answer({settings,
                                         context.services.package_identity.is_packaged(),
                                         context.pending(), installer_cache_root_of_user()}));
}

CommandReply install_update_command(const CommandContext& context) {
    // Looked at once, before the installation starts; a game launched later does not change this
    // value.
    const bool running = game_is_running(context.console());
    const std::filesystem::path cache = installer_cache_root_of_user();
    // The starter and the exiter are locals, so they last only until install_update_answer
    // returns.
    SpawnInstallerStarter starter;
    ShellExiter exiter(context.app.shell());
    const AppHandle& app = context.app;
    return reply_of(install_update_answer(
        {running, context.services.package_identity.is_packaged(), context.pending(),
         [&app](std::string_view payload) { app.emit("update-progress", payload); }, cache,
         starter, exiter}));
}

}  // namespace daredove
