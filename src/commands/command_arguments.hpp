// The arguments of each command, read from the call in the order the command reads them. The
// first failure gives the argument error's text.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/arguments.hpp"

namespace daredove {

struct AfterArgs {
    std::uint64_t after = 0;
};
struct AddSkinArgs {
    std::vector<std::uint8_t> bytes;
    std::string name;
    std::string model;
};
struct RenameSkinArgs {
    std::string id;
    std::string name;
};
struct IdArgs {
    std::string id;
};
struct ModEnabledArgs {
    std::string id;
    bool enabled = false;
};
struct PlayArgs {
    std::optional<std::string> mode;
    std::optional<std::string> server;
};
struct UuidArgs {
    std::string uuid;
};
struct HostArgs {
    std::string host;
};
struct ApplySkinArgs {
    std::string texture;
    std::string model;
    std::optional<std::string> cape;
};
struct SearchArgs {
    std::string query;
    std::uint32_t offset = 0;
};
struct ProjectArgs {
    std::string project;
};

// game_console
Arg<AfterArgs> read_after_args(const ArgumentReader& reader);
// add_skin
Arg<AddSkinArgs> read_add_skin_args(const ArgumentReader& reader);
// rename_skin
Arg<RenameSkinArgs> read_rename_skin_args(const ArgumentReader& reader);
// remove_skin, remove_personal_mod, update_personal_mod
Arg<IdArgs> read_id_args(const ArgumentReader& reader);
// set_personal_mod_enabled
Arg<ModEnabledArgs> read_mod_enabled_args(const ArgumentReader& reader);
// play
Arg<PlayArgs> read_play_args(const ArgumentReader& reader);
// use_account, remove_account
Arg<UuidArgs> read_uuid_args(const ArgumentReader& reader);
// server_status
Arg<HostArgs> read_host_args(const ArgumentReader& reader);
// apply_skin
Arg<ApplySkinArgs> read_apply_skin_args(const ArgumentReader& reader);
// search_modrinth
Arg<SearchArgs> read_search_args(const ArgumentReader& reader);
// modrinth_project, install_modrinth_mod
Arg<ProjectArgs> read_project_args(const ArgumentReader& reader);

}  // namespace daredove
