// The bodies of the synchronous commands: the store, the console, the skin library, the
// personal-mod files, system information and the data folders.
#pragma once

#include "app/app_handle.hpp"
#include "commands/arguments.hpp"
#include "commands/command_names.hpp"
#include "commands/command_reply.hpp"
#include "shell/command_call.hpp"

namespace daredove {

struct CommandServices;

CommandReply get_stored_command(const AppHandle& app);
CommandReply finish_onboarding_command(const AppHandle& app);
CommandReply system_info_command(const CommandServices& services, const AppHandle& app);
CommandReply open_data_folder_command(const AppHandle& app, Command command,
                                      std::string_view folder);
CommandReply game_console_command(const AppHandle& app, const ArgumentReader& reader);
CommandReply clear_game_console_command(const AppHandle& app);
CommandReply add_skin_command(const AppHandle& app, const ArgumentReader& reader);
CommandReply rename_skin_command(const AppHandle& app, const ArgumentReader& reader);
CommandReply remove_skin_command(const AppHandle& app, const ArgumentReader& reader);
CommandReply add_personal_mod_command(const CommandCall& call);
CommandReply remove_personal_mod_command(const AppHandle& app, const ArgumentReader& reader);
CommandReply set_personal_mod_enabled_command(const AppHandle& app, const ArgumentReader& reader);

}  // namespace daredove
