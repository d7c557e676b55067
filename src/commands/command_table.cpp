#include "commands/command_table.hpp"

#include <array>
#include <cstdint>

#include "commands/account_commands.hpp"
#include "commands/catalogue_commands.hpp"
#include "commands/console_commands.hpp"
#include "commands/mods_commands.hpp"
#include "commands/online_commands.hpp"
#include "commands/play_commands.hpp"
#include "commands/settings_commands.hpp"
#include "commands/skin_commands.hpp"
#include "commands/storage_commands.hpp"
#include "commands/store_commands.hpp"
#include "commands/system_commands.hpp"
#include "commands/update_commands.hpp"
#include "site/site_feed.hpp"

namespace daredove {

namespace {

// The command table. To add a command, add one row here beside the include of its body:
//
//   on_main<&body>("name", {Takes::state})                    runs at once on the main thread
//                                                            (never waiting: a save of the
//                                                            store answers once it is written)
//   in_task<&body>("name", Runs::local_task, {Takes::state})  a task: file work, short waits
//   in_task<&body>("name", Runs::network_task)                a task that waits on a service
//   in_task<&body>("name", Runs::player_task)                 a task that waits on the player
//   answered_within(row, bound, &answer)                      its answer due at its bound
//   only_reads(row)                                           goes with the document that called
//   with_raw_body(in_task<&body>("name", Runs::local_task))   called with a raw byte body
//
// The body's signature names its argument record (command_row.hpp lists the forms); the
// dispatcher reads the call into it, checks the states the row takes, runs the body where the
// row says and sends its answer. Inside, the body finds everything in its `CommandContext`:
// the managed states (`state()`, `console()`, `current()`, `presence()`, `pending()`), the
// runtime (`runtime()`), the service addresses (`endpoints()`) and the shared HTTP client
// (`http()`). A name that is not in the table is answered "Command {name} not found".
constexpr CommandRow kCommands[] = {
    on_main<&get_stored_command>("get_stored", {Takes::state}),
    on_main<&finish_onboarding_command>("finish_onboarding", {Takes::state}),
    on_main<&system_info_command>("system_info"),
    on_main<&open_game_dir_command>("open_game_dir", {Takes::state}),
    on_main<&open_logs_dir_command>("open_logs_dir", {Takes::state}),
    on_main<&game_console_command>("game_console", {Takes::console}),
    on_main<&clear_game_console_command>("clear_game_console", {Takes::console}),
    in_task<&add_skin_command>("add_skin", Runs::local_task, {Takes::state}),
    in_task<&rename_skin_command>("rename_skin", Runs::local_task, {Takes::state}),
    in_task<&remove_skin_command>("remove_skin", Runs::local_task, {Takes::state}),
    with_raw_body(in_task<&add_personal_mod_command>("add_personal_mod", Runs::local_task)),
    on_main<&remove_personal_mod_command>("remove_personal_mod", {Takes::state}),
    on_main<&set_personal_mod_enabled_command>("set_personal_mod_enabled", {Takes::state}),
    in_task<&save_settings_command>("save_settings", Runs::local_task, {Takes::state}),
    in_task<&storage_usage_command>("storage_usage", Runs::local_task, {Takes::state}),
    in_task<&clean_storage_command>("clean_storage", Runs::local_task, {Takes::state}),
    in_task<&list_skins_command>("list_skins", Runs::network_task, {Takes::state}),
    only_when(in_task<&apply_skin_command>("apply_skin", Runs::network_task, {Takes::state}),
              &has_vault),
    only_reads(in_task<&list_personal_mods_command>("list_personal_mods", Runs::network_task,
                                                    {Takes::state})),
    in_task<&update_personal_mod_command>("update_personal_mod", Runs::network_task,
                                          {Takes::state}),
    only_reads(in_task<&search_modrinth_command>("search_modrinth", Runs::network_task)),
    only_reads(in_task<&modrinth_project_command>("modrinth_project", Runs::network_task)),
    in_task<&install_modrinth_mod_command>("install_modrinth_mod", Runs::network_task),
    only_when(only_reads(in_task<&get_catalogue_command>("get_catalogue", Runs::network_task)),
              &has_catalogue_body),
    only_when(in_task<&login_command>("login", Runs::player_task, {Takes::state}), &has_vault),
    only_when(in_task<&restore_session_command>("restore_session", Runs::network_task,
                                                {Takes::state}),
              &has_vault),
    only_when(in_task<&use_account_command>("use_account", Runs::network_task, {Takes::state}),
              &has_vault),
    only_when(in_task<&remove_account_command>("remove_account", Runs::network_task,
                                               {Takes::state}),
              &has_vault),
    only_reads(answered_within(in_task<&server_status_command>("server_status", Runs::network_task),
                               server_status_bound, &server_status_past_bound)),
    only_reads(answered_within(in_task<&site_feed_command>("site_feed", Runs::network_task),
                               site_request_limit, &site_feed_past_bound)),
    in_task<&play_command>("play", Runs::network_task, {Takes::state, Takes::console}),
    in_task<&check_update_command>("check_update", Runs::network_task),
    in_task<&install_update_command>("install_update", Runs::network_task, {Takes::console}),
};

constexpr std::size_t kCount = std::size(kCommands);
constexpr std::size_t kShortest = 4;
constexpr std::size_t kLongest = 24;
static_assert(kCount < 256);
static_assert([] {
    for (const CommandRow& row : kCommands) {
        if (row.name.size() < kShortest || row.name.size() > kLongest) return false;
    }
    return true;
}());

// For each name length, the rows of that length: built at compile time, so that a lookup
// compares only the few names of the caller's length.
struct ByLength {
    std::array<std::array<std::uint8_t, kCount>, kLongest + 1> rows{};
    std::array<std::uint8_t, kLongest + 1> counts{};
};

constexpr ByLength build_by_length() {
    ByLength table;
    for (std::size_t i = 0; i < kCount; ++i) {
        const std::size_t length = kCommands[i].name.size();
        table.rows[length][table.counts[length]++] = static_cast<std::uint8_t>(i);
    }
    return table;
}

constexpr ByLength kByLength = build_by_length();

static_assert(
    [] {
        for (std::size_t i = 0; i < kCount; ++i) {
            for (std::size_t j = i + 1; j < kCount; ++j) {
                if (kCommands[i].name == kCommands[j].name) return false;
            }
        }
        return true;
    }(),
    "two rows of the command table have the same name");

}  // namespace

std::span<const CommandRow> command_table() { return kCommands; }

const CommandRow* match_command(std::string_view name) {
    if (name.size() < kShortest || name.size() > kLongest) return nullptr;
    const std::size_t length = name.size();
    for (std::uint8_t i = 0; i < kByLength.counts[length]; ++i) {
        const CommandRow& row = kCommands[kByLength.rows[length][i]];
        if (row.name == name) return &row;
    }
    return nullptr;
}

}  // namespace daredove
