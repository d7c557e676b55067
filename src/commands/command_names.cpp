/*
 * Converts between the enum and the page's command names. An enumerator's value is its index in
 * the name list, so the two must keep the same order. A compile-time table groups these indices by
 * name length; match_command searches the group of the caller's length and casts the index it
 * finds back to the enum.
 */
#include "commands/command_names.hpp"

#include <array>

namespace daredove {

namespace {

// Two entries swapped here still compile, but each command then answers to the other's name.
constexpr std::array<std::string_view, kCommandCount> kNames{
    "get_stored",
    "finish_onboarding",
    "system_info",
    "open_game_dir",
    "open_logs_dir",
    "game_console",
    "clear_game_console",
    "add_skin",
    "rename_skin",
    "remove_skin",
    "add_personal_mod",
    "remove_personal_mod",
    "set_personal_mod_enabled",
    "play",
    "login",
    "restore_session",
    "use_account",
    "remove_account",
    "save_settings",
    "get_catalogue",
    "server_status",
    "site_feed",
    "storage_usage",
    "clean_storage",
    "check_update",
    "install_update",
    "list_skins",
    "apply_skin",
    "list_personal_mods",
    "update_personal_mod",
    "search_modrinth",
    "modrinth_project",
    "install_modrinth_mod",
};

constexpr std::size_t kShortest = 4;
constexpr std::size_t kLongest = 24;

// For each name length, the commands of that length: built once at compile time, so that a
// lookup compares only the few names of the caller's length.
struct ByLength {
    std::array<std::array<std::uint8_t, kCommandCount>, kLongest + 1> commands{};
    std::array<std::uint8_t, kLongest + 1> counts{};
};

constexpr ByLength build_by_length() {
    ByLength table;
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        const std::size_t length = kNames[i].size();
        // Appends the index to its length's group: open_game_dir and open_logs_dir, both 13 bytes,
        // make commands[13] start with 3, 4.
        table.commands[length][table.counts[length]++] = static_cast<std::uint8_t>(i);
    }
    return table;
}

constexpr ByLength kByLength = build_by_length();

static_assert([] {
    for (const std::string_view name : kNames) {
        if (name.size() < kShortest || name.size() > kLongest) return false;
    }
    return true;
}());

}  // namespace

std::string_view command_name(Command command) { return kNames[static_cast<std::size_t>(command)]; }

// Rests on the enum's order: a synchronous command declared after this enumerator would be
// reported as asynchronous.
bool is_synchronous(Command command) { return command <= Command::set_personal_mod_enabled; }

std::optional<Command> match_command(std::string_view name) {
    // Must come before the lookup: a longer name would index past the end of counts.
    if (name.size() < kShortest || name.size() > kLongest) return std::nullopt;
    const std::size_t length = name.size();
    for (std::uint8_t i = 0; i < kByLength.counts[length]; ++i) {
        const std::uint8_t candidate = kByLength.commands[length][i];
        if (kNames[candidate] == name) return static_cast<Command>(candidate);
    }
    return std::nullopt;
}

}  // namespace daredove
