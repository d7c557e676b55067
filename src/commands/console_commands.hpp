// The game console's commands: the entries after a number, and the clearing of the buffer.
#pragma once

#include "commands/command_arguments.hpp"
#include "commands/command_context.hpp"
#include "commands/command_reply.hpp"

namespace daredove {

CommandReply game_console_command(const CommandContext& context, const AfterArgs& args);
CommandReply clear_game_console_command(const CommandContext& context);

}  // namespace daredove
