// The system's commands: what the page is told about the computer and the installation, and the
// data folders opened in the file manager.
#pragma once

#include "commands/command_context.hpp"
#include "commands/command_reply.hpp"

namespace daredove {

CommandReply system_info_command(const CommandContext& context);
CommandReply open_game_dir_command(const CommandContext& context);
CommandReply open_logs_dir_command(const CommandContext& context);

}  // namespace daredove
