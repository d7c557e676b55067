// The 33 commands of the page, and matching a call's name against them without allocating.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace daredove {

enum class Command : std::uint8_t {
    // Run at once on the main thread.
    get_stored,
    finish_onboarding,
    system_info,
    open_game_dir,
    open_logs_dir,
    game_console,
    clear_game_console,
    add_skin,
    rename_skin,
    remove_skin,
    add_personal_mod,
    remove_personal_mod,
    set_personal_mod_enabled,
    // Run as tasks on the asynchronous runtime.
    play,
    login,
    restore_session,
    use_account,
    remove_account,
    save_settings,
    get_catalogue,
    server_status,
    site_feed,
    storage_usage,
    clean_storage,
    check_update,
    install_update,
    list_skins,
    apply_skin,
    list_personal_mods,
    update_personal_mod,
    search_modrinth,
    modrinth_project,
    install_modrinth_mod,
};

inline constexpr std::size_t kCommandCount = 33;

std::string_view command_name(Command command);
bool is_synchronous(Command command);

// The command with exactly this name (bytes compared, case counts), or none.
std::optional<Command> match_command(std::string_view name);

}  // namespace daredove
