// The bodies of the local commands: the store, the console, the skin library, the personal-mod
// files, system information and the data folders (where each runs: command_table.cpp).
#pragma once

#include "commands/command_arguments.hpp"
#include "commands/command_context.hpp"
#include "commands/command_reply.hpp"

namespace daredove {

CommandReply get_stored_command(const CommandContext& context);
CommandReply finish_onboarding_command(const CommandContext& context);
CommandReply system_info_command(const CommandContext& context);
CommandReply open_game_dir_command(const CommandContext& context);
CommandReply open_logs_dir_command(const CommandContext& context);
CommandReply game_console_command(const CommandContext& context, const AfterArgs& args);
CommandReply clear_game_console_command(const CommandContext& context);
CommandReply add_skin_command(const CommandContext& context, const AddSkinArgs& args);
CommandReply rename_skin_command(const CommandContext& context, const RenameSkinArgs& args);
CommandReply remove_skin_command(const CommandContext& context, const IdArgs& args);
// Reads the raw body and its "x-filename" header itself.
CommandReply add_personal_mod_command(const CommandContext& context);
CommandReply remove_personal_mod_command(const CommandContext& context, const IdArgs& args);
CommandReply set_personal_mod_enabled_command(const CommandContext& context,
                                              const ModEnabledArgs& args);

}  // namespace daredove
